#include "platform/joystick_device.h"

#include <SDL.h>

#include <algorithm>
#include <new>

namespace mixotron::platform {

namespace {

// The buttons a state can carry, one bit each.
constexpr int kMaxButtons = 32;

class SdlJoystick : public JoystickDevice {
 public:
  explicit SdlJoystick(SDL_Joystick* joystick)
      : joystick_(joystick), buttonCount_(std::min(SDL_JoystickNumButtons(joystick), kMaxButtons)) {}
  ~SdlJoystick() override {
    SDL_JoystickClose(joystick_);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  SdlJoystick(const SdlJoystick&) = delete;
  SdlJoystick& operator=(const SdlJoystick&) = delete;

  JoystickCapabilities capabilities() const override {
    return {joystickAxisPosition(SDL_JOYSTICK_AXIS_MIN), joystickAxisPosition(SDL_JOYSTICK_AXIS_MAX),
            joystickAxisPosition(SDL_JOYSTICK_AXIS_MIN), joystickAxisPosition(SDL_JOYSTICK_AXIS_MAX)};
  }

  JoystickState poll() override {
    // Nobody runs SDL's event loop, so the joystick is read here, on demand.
    SDL_JoystickUpdate();
    JoystickState state;
    for (int i = 0; i < buttonCount_; ++i) {
      if (SDL_JoystickGetButton(joystick_, i)) state.buttons |= 1u << i;
    }
    state.x = joystickAxisPosition(SDL_JoystickGetAxis(joystick_, 0));
    state.y = joystickAxisPosition(SDL_JoystickGetAxis(joystick_, 1));
    return state;
  }

 private:
  SDL_Joystick* const joystick_;
  const int buttonCount_;
};

}  // namespace

std::unique_ptr<JoystickDevice> openFirstJoystick() {
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return nullptr;
  // The joystick is read by polling; left on, its events would pile up in SDL's
  // queue, which nothing in this program empties.
  SDL_JoystickEventState(SDL_IGNORE);
  SDL_Joystick* joystick = SDL_NumJoysticks() > 0 ? SDL_JoystickOpen(0) : nullptr;
  if (!joystick) {
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return nullptr;
  }
  std::unique_ptr<JoystickDevice> device(new (std::nothrow) SdlJoystick(joystick));
  if (!device) {
    SDL_JoystickClose(joystick);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  return device;
}

}  // namespace mixotron::platform
