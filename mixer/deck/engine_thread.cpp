#include "mixer/deck/engine_thread.h"

#include "mixer/deck/deck.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <system_error>

namespace mixotron {

bool EngineThread::start(Deck& deck0, Deck& deck1) {
  if (thread_.joinable()) return true;
  decks_ = {&deck0, &deck1};
  stopFlag_.store(0, std::memory_order_relaxed);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void EngineThread::stop() {
  if (!thread_.joinable()) return;
  stopFlag_.fetch_add(1, std::memory_order_acq_rel);
  // The thread answers within one pass over the decks; waiting on the word (not
  // only on the join) keeps the handshake the rest of the program relies on.
  while (stopFlag_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
  thread_.join();
}

void EngineThread::raisePriority() {
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
  const bool granted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
  realTime_.store(granted, std::memory_order_relaxed);
}

void EngineThread::run() {
  raisePriority();
  while (stopFlag_.load(std::memory_order_acquire) == 0) {
    decks_[0]->engineStep();
    decks_[1]->engineStep();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  stopFlag_.store(0, std::memory_order_release);
}

}  // namespace mixotron
