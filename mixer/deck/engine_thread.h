#pragma once

#include <array>
#include <atomic>
#include <thread>

namespace mixotron {

class Deck;

// The engine thread: visits deck 0 and deck 1 every millisecond, each visit
// serving one request or decoding one block. It runs at real-time priority where
// the system allows it (and at normal priority, silently, where it does not).
//
// It is stopped by a handshake: stop() raises the stop word and waits until the
// thread has put it back to 0 on its way out.
class EngineThread {
 public:
  EngineThread() = default;
  ~EngineThread() { stop(); }
  EngineThread(const EngineThread&) = delete;
  EngineThread& operator=(const EngineThread&) = delete;

  // False when no thread could be created.
  bool start(Deck& deck0, Deck& deck1);
  void stop();
  bool running() const { return thread_.joinable(); }
  // Whether the system gave the thread real-time scheduling.
  bool realTime() const { return realTime_.load(std::memory_order_relaxed); }

 private:
  void run();
  void raisePriority();

  std::array<Deck*, 2> decks_{};
  std::atomic<int> stopFlag_{0};
  std::atomic<bool> realTime_{false};
  std::thread thread_;
};

}  // namespace mixotron
