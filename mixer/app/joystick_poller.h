#pragma once

#include "platform/joystick_device.h"

#include <QTimer>

#include <memory>

class QObject;

namespace mixotron {

// The button bits of the joystick messages: the buttons down in the low byte, the
// buttons that have just been pressed in the next one.
inline constexpr int JOY_BUTTON1 = 0x1;
inline constexpr int JOY_BUTTON2 = 0x2;
inline constexpr int JOY_BUTTON1CHG = 0x100;
inline constexpr int JOY_BUTTON2CHG = 0x200;

// Joystick 1 captured for a window: a timer on the user-interface thread reads the
// device and posts what changed to the window, as kJoystickMoveEvent (wParam = the
// buttons down, x and y the new position) and kJoystickButtonEvent (wParam = the
// buttons down | the buttons just pressed << 8; nothing when a button is released).
// The position the device has when polling starts is taken as known: only moves
// from it are reported.
class JoystickPoller {
 public:
  static constexpr int kDefaultPeriodMs = 10;
  // The messages carry the first four buttons, as the joystick driver's did.
  static constexpr uint32_t kReportedButtons = 0xF;

  // `receiver` outlives the poller; the device is read from now on.
  JoystickPoller(std::unique_ptr<platform::JoystickDevice> device, QObject* receiver,
                 int periodMs = kDefaultPeriodMs);
  JoystickPoller(const JoystickPoller&) = delete;
  JoystickPoller& operator=(const JoystickPoller&) = delete;

  // One reading of the device (the timer's work).
  void poll();

 private:
  platform::JoystickState read();

  std::unique_ptr<platform::JoystickDevice> device_;
  QObject* receiver_;
  platform::JoystickState last_;
  QTimer timer_;
};

}  // namespace mixotron
