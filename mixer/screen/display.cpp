#include "mixer/screen/display.h"

#include "mixer/screen/screen_failure_messages.h"

#include <chrono>
#include <system_error>

namespace mixotron {

Display::Display(const ScopeSource& source, ScopeScreen& screen, std::string& fatalMessage)
    : source_(source), screen_(screen) {
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    fatalMessage = kNoDisplayThreadMessage;
  }
}

Display::~Display() { stopThread(); }

void Display::stopThread() {
  if (!thread_.joinable()) return;
  stopCount.fetch_add(1, std::memory_order_acq_rel);
  while (stopCount.load(std::memory_order_acquire) != 0) std::this_thread::yield();
  thread_.join();
}

void Display::pauseRefresh() {
  int expected = DISPLAY_RUNNING;
  if (!state.compare_exchange_strong(expected, DISPLAY_PAUSE_REQUEST, std::memory_order_acq_rel)) {
    return;
  }
  // Without a thread nobody would answer; there is then no refresh to wait for.
  if (!thread_.joinable()) {
    state.store(DISPLAY_IDLE, std::memory_order_release);
    return;
  }
  while (state.load(std::memory_order_acquire) != DISPLAY_IDLE) std::this_thread::yield();
}

void Display::run() {
  while (stopCount.load(std::memory_order_acquire) == 0) {
    refreshOnce();
    std::this_thread::sleep_for(std::chrono::milliseconds(kRefreshPeriodMs));
  }
  stopCount.store(0, std::memory_order_release);
}

void Display::refreshOnce() {
  int current = state.load(std::memory_order_acquire);
  if (current == DISPLAY_RUNNING) {
    if (published_.load(std::memory_order_acquire)) drawScope();
    return;
  }
  // Only a pause request is turned into idle: a plain write could overwrite a
  // running that the user-interface thread wrote after our read. A half-built
  // back-end acknowledges too, so a pause never waits for ever.
  if (current == DISPLAY_PAUSE_REQUEST) {
    state.compare_exchange_strong(current, DISPLAY_IDLE, std::memory_order_acq_rel);
  }
}

void Display::renderScope() {
  source_.fillScopeSeries(others_, active_);
  paintScope(others_, active_, pictures_.drawingPicture(), kScopeRowWords);
  pictures_.publish();
  screen_.showScope();
}

}  // namespace mixotron
