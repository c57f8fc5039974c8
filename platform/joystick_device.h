#pragma once

#include <cstdint>
#include <memory>

namespace mixotron::platform {

// What the driver says of a joystick's travel: the raw coordinates its two axes
// report at their ends.
struct JoystickCapabilities {
  int minX = 0;
  int maxX = 0;
  int minY = 0;
  int maxY = 0;
};

// One reading of a joystick: the buttons down (bit 0 = button 1, bit 1 = button 2,
// ...) and the position of its first two axes in 0..65535.
struct JoystickState {
  uint32_t buttons = 0;
  int x = 0;
  int y = 0;
  bool operator==(const JoystickState&) const = default;
};

// A joystick the program reads by asking: the mixing table on the joystick port is
// one. Called from one thread only (the user-interface thread).
class JoystickDevice {
 public:
  virtual ~JoystickDevice() = default;
  virtual JoystickCapabilities capabilities() const = 0;
  // The state now; a device that was unplugged keeps reporting its last state.
  virtual JoystickState poll() = 0;
};

// The position SDL reports for an axis (-32768..32767) in the joystick driver's
// coordinates, 0..65535, the centre at 32768.
constexpr int joystickAxisPosition(int16_t sdlAxis) { return static_cast<int>(sdlAxis) + 32768; }

// The first joystick SDL finds; null when there is none or SDL's joystick support
// cannot start, which on a machine without a joystick is no error. The device keeps
// SDL's joystick subsystem started while it lives (SDL counts the starts, so the
// sound devices' use of SDL is not disturbed).
std::unique_ptr<JoystickDevice> openFirstJoystick();

}  // namespace mixotron::platform
