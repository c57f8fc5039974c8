#pragma once

#include "platform/playback_listener.h"
#include "platform/sound_buffer.h"
#include "platform/sound_device_list.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mixotron::platform {

// One sound output device of the sound server (through SDL2), playing our own
// looping SoundBuffers: its sound thread mixes every playing buffer, with clipping,
// into what the device plays, as DirectSound mixed its secondary buffers.
//
// A device plays 16-bit frames at 44100 Hz, two channels or four (front left,
// front right, rear left, rear right). It keeps playing from `open` until it is
// destroyed; its buffers live as long as it does.
//
// A device opened with openManualClock has no sound server behind it: whoever
// holds it plays it by calling `render`, so tests can be exact about time.
class SoundDevice {
 public:
  static constexpr int kFrameRate = 44100;
  // Frames the sound thread takes at a time: 512 frames (11.6 ms) keep the delay
  // from a control to the speakers short, and the decks queue seconds of audio, so
  // the device never waits for them.
  static constexpr int kChunkFrames = 512;
  // Eight mono buffers (two four-speaker decks) is the most the mixer asks for.
  static constexpr int kMaxBuffers = 16;
  // Channels of a four-speaker device.
  static constexpr int kFrontLeft = 0;
  static constexpr int kFrontRight = 1;
  static constexpr int kRearLeft = 2;
  static constexpr int kRearRight = 3;

  // kTooFewChannels: four channels were asked of a device that has two; the sound
  // server would fold the rear pair into the front one.
  enum class OpenError { kNone, kOutOfMemory, kInUse, kDriverFailure, kTooFewChannels };

  // The channels a device really has, by its sound server's name (empty for the
  // default device); 0 when the server does not say. Tests put their own in place;
  // null puts the sound server's answer back.
  using ChannelQuery = int (*)(const std::string& name);
  static void replaceChannelQuery(ChannelQuery query);
  // A device whose sound thread takes no audio for this long has stalled: it is
  // then lost, as an unplugged one. Tests shorten it; 0 puts the default back.
  static constexpr double kDefaultStallSeconds = 5.0;
  static void setStallLimit(double seconds);

  using PlaybackListener = platform::PlaybackListener;

  // While one is alive the sound thread leaves the device alone (for a moment:
  // keep the hold to a few calls), so buffers started under it start on the same
  // frame. Holding is the only lock of this layer; it is never taken while playing.
  class MixingHold {
   public:
    explicit MixingHold(SoundDevice& device);
    ~MixingHold();
    MixingHold(const MixingHold&) = delete;
    MixingHold& operator=(const MixingHold&) = delete;

   private:
    SoundDevice& device_;
  };

  // The device whose identifier is `id`, or the server's default device. Null,
  // with `error` saying why, when it cannot be opened; an identifier that names no
  // present device is a driver failure.
  static std::unique_ptr<SoundDevice> open(const std::optional<SoundDeviceId>& id, int channels,
                                           OpenError& error);
  static std::unique_ptr<SoundDevice> openManualClock(int channels);
  ~SoundDevice();
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  // A new silent buffer at full volume, stopped, cursors at 0. `outputChannel` is
  // the channel a mono buffer feeds, or the first of a stereo buffer's two. Null
  // when the channels do not fit the device, the device has all the buffers it
  // can mix, or memory is short. Called before the buffers are fed, never while.
  SoundBuffer* createBuffer(int frames, int channels, int outputChannel);

  int bufferCount() const { return bufferCount_.load(std::memory_order_acquire); }
  int channels() const { return channels_; }
  // The sound server's name of the device; empty for the default device.
  const std::string& name() const { return name_; }
  // The sound server has stopped the device (unplugged, server gone), or its sound
  // thread has stalled past the stall limit; once lost, lost for good.
  bool lost() const;

  // The sound thread's work: mixes `frames` frames of every playing buffer into
  // `out` (interleaved, channels() wide) and moves their cursors.
  void render(int16_t* out, int frames);
  void setPlaybackListener(PlaybackListener* listener) {
    listener_.store(listener, std::memory_order_release);
  }
  // A second listener, the set recorder's, beside the one tests use.
  void setRecordingListener(PlaybackListener* listener) {
    recordingListener_.store(listener, std::memory_order_release);
  }

 private:
  SoundDevice(int channels, std::string name);
  bool openStream(OpenError& error);
  static void soundThreadCallback(void* device, uint8_t* stream, int bytes);
  void renderChunk(int16_t* out, int frames);

  const int channels_;
  const std::string name_;
  uint32_t streamId_ = 0;  // SDL's device id; 0 for a manual-clock device
  bool ownsAudioSubsystem_ = false;
  std::vector<int32_t> mix_;  // one chunk of sums before clipping
  std::array<std::unique_ptr<SoundBuffer>, kMaxBuffers> buffers_;
  // Buffers 0 .. bufferCount_ - 1 exist; a buffer is complete before it counts.
  std::atomic<int> bufferCount_{0};
  std::atomic<PlaybackListener*> listener_{nullptr};
  std::atomic<PlaybackListener*> recordingListener_{nullptr};
  // Steady-clock nanoseconds when the sound thread last took a chunk (sound
  // thread writes; any thread reads), and the stall, once seen (any thread).
  std::atomic<int64_t> lastChunkNanos_{0};
  mutable std::atomic<bool> stalled_{false};
};

}  // namespace mixotron::platform
