#include "setup/sound_test_player.h"

#include <vector>

#include "setup/test_clip.h"

namespace mixotron::setup {

namespace {

using platform::LockedRange;
using platform::SoundBuffer;
using platform::SoundDevice;

std::unique_ptr<SoundDevice> openSoundServerDevice(const std::optional<SoundDeviceId>& id,
                                                   int channels) {
  SoundDevice::OpenError ignored = SoundDevice::OpenError::kNone;
  return SoundDevice::open(id, channels, ignored);
}

// Copies the clip into a buffer made for one feed: both channels, or one of them.
bool fill(SoundBuffer& buffer, const SoundTestRouting::Feed& feed) {
  LockedRange range;
  if (!buffer.lock(0, TestClip::kFrames, range)) return false;
  for (int frame = 0; frame < TestClip::kFrames; ++frame) {
    if (feed.clipChannel < 0) {
      range.storeFrame(frame, &TestClip::samples()[static_cast<size_t>(frame) * 2]);
    } else {
      range.storeSample(frame, TestClip::sample(frame, feed.clipChannel));
    }
  }
  buffer.unlock(range);
  return true;
}

}  // namespace

SoundTestPlayer::SoundTestPlayer() : SoundTestPlayer(openSoundServerDevice) {}

SoundTestPlayer::SoundTestPlayer(DeviceOpener opener)
    : opener_(opener ? std::move(opener) : openSoundServerDevice) {}

SoundTestPlayer::~SoundTestPlayer() { release(); }

void SoundTestPlayer::release() { device_.reset(); }

void SoundTestPlayer::setPlaybackListener(SoundDevice::PlaybackListener* listener) {
  listener_ = listener;
  if (device_) device_->setPlaybackListener(listener);
}

bool SoundTestPlayer::test(const std::optional<SoundDeviceId>& id, SoundTestMode mode) {
  release();
  if (start(id, SoundTestRouting::of(mode))) return true;
  release();
  return false;
}

bool SoundTestPlayer::start(const std::optional<SoundDeviceId>& id,
                            const SoundTestRouting& routing) {
  device_ = opener_(id, routing.deviceChannels);
  if (!device_) return false;
  device_->setPlaybackListener(listener_);
  std::vector<SoundBuffer*> buffers;
  for (const SoundTestRouting::Feed& feed : routing.feeds) {
    const int channels = feed.clipChannel < 0 ? TestClip::kChannels : 1;
    SoundBuffer* buffer = device_->createBuffer(TestClip::kFrames, channels, feed.outputChannel);
    if (!buffer || !fill(*buffer, feed)) return false;
    buffers.push_back(buffer);
  }
  // Both halves of a 3D test start on the same frame, as one sound.
  SoundDevice::MixingHold hold(*device_);
  for (SoundBuffer* buffer : buffers) {
    if (!buffer->playOnce()) return false;
  }
  return true;
}

}  // namespace mixotron::setup
