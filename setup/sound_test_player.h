#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "common/settings.h"
#include "platform/sound_device.h"
#include "setup/sound_test_routing.h"

namespace mixotron::setup {

// Plays the test clip once on a chosen device. It holds the device of the last
// test until the next test or until it is released: releasing closes the device,
// which silences whatever still plays. The window waits for nothing; test()
// returns as soon as the clip has started.
class SoundTestPlayer {
 public:
  // Opens a device by identifier (none: the default device) with 2 or 4 channels;
  // null when it cannot be opened. Tests put devices of their own in its place.
  using DeviceOpener = std::function<std::unique_ptr<platform::SoundDevice>(
      const std::optional<SoundDeviceId>& id, int channels)>;

  SoundTestPlayer();
  // An empty opener stands for the sound server's devices.
  explicit SoundTestPlayer(DeviceOpener opener);
  ~SoundTestPlayer();
  SoundTestPlayer(const SoundTestPlayer&) = delete;
  SoundTestPlayer& operator=(const SoundTestPlayer&) = delete;

  // Stops an earlier test, then plays the clip on `id` routed for `mode`. False
  // when any step fails; nothing plays and no device is held then.
  bool test(const std::optional<SoundDeviceId>& id, SoundTestMode mode);
  void release();

  // The device of the last test, or null.
  platform::SoundDevice* device() const { return device_.get(); }
  // Handed to every device a test opens, before the clip starts, so that a test
  // of ours hears what the device plays; null for none.
  void setPlaybackListener(platform::SoundDevice::PlaybackListener* listener);

 private:
  bool start(const std::optional<SoundDeviceId>& id, const SoundTestRouting& routing);

  DeviceOpener opener_;
  std::unique_ptr<platform::SoundDevice> device_;
  platform::SoundDevice::PlaybackListener* listener_ = nullptr;
};

}  // namespace mixotron::setup
