// MixerApp: the mixing table on the joystick port. Its stick stands on the volume
// pad: the ring follows it at all times, the decks' levels only while button 1 is
// held, so the DJ can bring the stick to the current levels before taking over.
#include "mixer/app/mixer_app.h"

#include "mixer/app/joystick_poller.h"
#include "mixer/app/main_window.h"

#include <algorithm>
#include <cstdint>

namespace mixotron {

namespace {

constexpr int kFullLevel = 256;
// Button 2 just pressed while button 1 is held: the sync chord.
constexpr int kSyncChord = JOY_BUTTON1 | JOY_BUTTON2 | JOY_BUTTON2CHG;

// A coordinate of the stick scaled to 0..256 over its calibrated travel (beyond
// it when the stick passes the calibrated ends). Wide, so no driver's numbers can
// overflow it.
int64_t padCoordinate(int raw, int minimum, int range) {
  return (int64_t{raw} - minimum) * kFullLevel / range;
}

int limitLevel(int64_t level) { return static_cast<int>(std::clamp<int64_t>(level, 0, kFullLevel)); }

int travel(int minimum, int maximum) {
  return static_cast<int>(std::clamp<int64_t>(int64_t{maximum} - minimum, 1, INT32_MAX));
}

}  // namespace

void MixerApp::captureJoystick() {
  if (!openJoystick || !mainWindow) return;
  std::unique_ptr<platform::JoystickDevice> device = openJoystick();
  if (!device) return;
  const platform::JoystickCapabilities caps = device->capabilities();
  joyMin = {caps.minX, caps.minY};
  // A device reporting no travel must not divide by zero.
  joyRange = {travel(caps.minX, caps.maxX), travel(caps.minY, caps.maxY)};
  joystickPoller = std::make_unique<JoystickPoller>(std::move(device), mainWindow);
  joystickCaptured = true;
}

void MixerApp::releaseJoystick() {
  joystickPoller.reset();
  joystickCaptured = false;
}

void MixerApp::onJoystickMove(int buttons, int x, int y) {
  if (!joystickCaptured) return;
  const int64_t u = padCoordinate(x, joyMin.x, joyRange.x);
  const int64_t v = padCoordinate(y, joyMin.y, joyRange.y);
  // x runs across the pad (deck 0 alone on the left, deck 1 alone on the right),
  // y down it (both full at the top, both silent at the bottom).
  const std::array<int, 2> levels{limitLevel(384 - u - v), limitLevel(u - v + 128)};
  if (levels == joyLevel) return;
  joyLevel = levels;
  // With button 1 held the decks take the levels, and the pad shows them.
  if (buttons == JOY_BUTTON1 && commands_->setLevels(levels[0], levels[1])) return;
  drawVolumePad();
}

void MixerApp::onJoystickButton(int buttons) {
  if (buttons != kSyncChord) return;
  commands_->sync(activeDeck.load(std::memory_order_relaxed));
}

}  // namespace mixotron
