#pragma once

#include <array>
#include <atomic>
#include <thread>

namespace mixotron {

class Deck;

// The loader thread: opens the files of both decks' loads, which the engine thread
// hands over, so that no engine step waits on the file system. Opening reads the
// whole file (to measure its length), which from a slow medium can outlast the
// audio a playing deck has queued. It serves one load at a time, deck 0 first.
//
// Like the engine thread it is stopped by a handshake: stop() raises the stop word
// and waits until the thread has put it back to 0 on its way out (a file being
// opened is finished first). Programs that drive the engine steps themselves may
// instead call serveOnce() from their own loop, without the thread.
class TrackLoader {
 public:
  TrackLoader() = default;
  ~TrackLoader() { stop(); }
  TrackLoader(const TrackLoader&) = delete;
  TrackLoader& operator=(const TrackLoader&) = delete;

  // Makes both decks leave their files to this loader. Before any engine thread
  // runs; the decks must outlive the loader or be detached by detach().
  void attach(Deck& deck0, Deck& deck1);
  void detach();
  // False when no thread could be created. Attach first.
  bool start();
  void stop();
  bool running() const { return thread_.joinable(); }

  // Opens what the decks asked for; true if there was anything.
  bool serveOnce();

 private:
  void run();

  std::array<Deck*, 2> decks_{};
  std::atomic<int> stopFlag_{0};
  std::thread thread_;
};

}  // namespace mixotron
