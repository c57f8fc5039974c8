#include "mixer/app/window_timers.h"

namespace mixotron {

void WindowTimers::start(int id, int periodMs, QObject* receiver) {
  std::unique_ptr<Timer>& slot = timers_[id];
  if (!slot) slot = std::make_unique<Timer>();
  slot->periodMs = periodMs;
  slot->timer.start(periodMs, receiver);
}

void WindowTimers::kill(int id) {
  auto found = timers_.find(id);
  if (found != timers_.end()) found->second->timer.stop();
}

void WindowTimers::killAll() {
  for (auto& [id, timer] : timers_) timer->timer.stop();
}

bool WindowTimers::isActive(int id) const {
  auto found = timers_.find(id);
  return found != timers_.end() && found->second->timer.isActive();
}

int WindowTimers::periodOf(int id) const { return isActive(id) ? timers_.at(id)->periodMs : 0; }

int WindowTimers::idOf(int qtTimerId) const {
  for (const auto& [id, timer] : timers_) {
    if (timer->timer.isActive() && timer->timer.timerId() == qtTimerId) return id;
  }
  return 0;
}

}  // namespace mixotron
