/*
 * Polls a joystick on a timer and posts position changes and new button presses to the receiver as
 * window message events, comparing each reading with the one before it.
 */
#include "mixer/app/joystick_poller.h"

#include "mixer/app/window_message_event.h"
#include "mixer/app/window_messages.h"

#include <QCoreApplication>

namespace mixotron {

JoystickPoller::JoystickPoller(std::unique_ptr<platform::JoystickDevice> device, QObject* receiver,
                               int periodMs)
    : device_(std::move(device)), receiver_(receiver) {
  // Reading before the timer starts makes the starting position the baseline, so only later moves
  // post an event.
  last_ = read();
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
  timer_.start(periodMs);
}

platform::JoystickState JoystickPoller::read() {
  platform::JoystickState state = device_->poll();
  state.buttons &= kReportedButtons;
  return state;
}

void JoystickPoller::poll() {
  const platform::JoystickState now = read();
  const int buttons = static_cast<int>(now.buttons);
  if (now.x != last_.x || now.y != last_.y) {
    QCoreApplication::postEvent(receiver_,
                                new WindowMessageEvent(kJoystickMoveEvent, buttons, now.x, now.y));
  }
  // Bits down now but not last time: with last 0x1 and now 0x3, pressed is 0x2 and wParam 0x203;
  // releases give zero and post nothing.
  const int pressed = static_cast<int>(now.buttons & ~last_.buttons);
  if (pressed != 0) {
    QCoreApplication::postEvent(receiver_,
                                new WindowMessageEvent(kJoystickButtonEvent, buttons | pressed << 8));
  }
  last_ = now;
}

}  // namespace mixotron
