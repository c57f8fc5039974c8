#include "setup/sound_test_routing.h"

#include "platform/sound_device.h"
#include "setup/configuration_view.h"

namespace mixotron::setup {

namespace {

constexpr int kLeft = 0;
constexpr int kRight = 1;

}  // namespace

int SoundTestRouting::channelAt(int x, int z) {
  using platform::SoundDevice;
  if (z > 0) return x < 0 ? SoundDevice::kFrontLeft : SoundDevice::kFrontRight;
  return x < 0 ? SoundDevice::kRearLeft : SoundDevice::kRearRight;
}

SoundTestRouting SoundTestRouting::of(SoundTestMode mode) {
  if (mode == SoundTestMode::stereo) return {2, {{-1, 0}}};
  const int depth = mode == SoundTestMode::front3D ? 1 : -1;
  // The right source first, as the sound is laid out: right at x = +1, left at -1.
  return {4, {{kRight, channelAt(1, depth)}, {kLeft, channelAt(-1, depth)}}};
}

SoundTestMode SoundTestRouting::modeOfOutput(bool firstOutput, bool swap3DOutput) {
  const bool firstIsFront = ConfigurationView::firstOutputIsFront(swap3DOutput);
  const bool front = firstOutput ? firstIsFront : !firstIsFront;
  return front ? SoundTestMode::front3D : SoundTestMode::rear3D;
}

}  // namespace mixotron::setup
