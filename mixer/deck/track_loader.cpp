#include "mixer/deck/track_loader.h"

#include "mixer/deck/deck.h"

#include <chrono>
#include <system_error>

namespace mixotron {

namespace {

// How often an idle loader looks for work. A load waits at most this long before
// its file starts opening, which nobody notices next to the opening itself.
constexpr auto kIdlePeriod = std::chrono::milliseconds(2);

}  // namespace

void TrackLoader::attach(Deck& deck0, Deck& deck1) {
  decks_ = {&deck0, &deck1};
  for (Deck* deck : decks_) deck->attachLoader(true);
}

void TrackLoader::detach() {
  stop();
  for (Deck* deck : decks_) {
    if (deck) deck->attachLoader(false);
  }
  decks_ = {};
}

bool TrackLoader::start() {
  if (thread_.joinable()) return true;
  if (!decks_[0] || !decks_[1]) return false;
  stopFlag_.store(0, std::memory_order_relaxed);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void TrackLoader::stop() {
  if (!thread_.joinable()) return;
  stopFlag_.fetch_add(1, std::memory_order_acq_rel);
  // Sleeping, not yielding: the answer may wait for a slow file to finish opening.
  while (stopFlag_.load(std::memory_order_acquire) != 0) std::this_thread::sleep_for(kIdlePeriod);
  thread_.join();
}

bool TrackLoader::serveOnce() {
  bool served = false;
  for (Deck* deck : decks_) {
    if (deck && deck->openRequestedTrack()) served = true;
  }
  return served;
}

void TrackLoader::run() {
  while (stopFlag_.load(std::memory_order_acquire) == 0) {
    if (!serveOnce()) std::this_thread::sleep_for(kIdlePeriod);
  }
  stopFlag_.store(0, std::memory_order_release);
}

}  // namespace mixotron
