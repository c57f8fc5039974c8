#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace mixotron::platform {

class SoundDevice;

// Frames of a sound buffer handed out by SoundBuffer::lock: the range is cut in two
// regions where it wraps past the end of the buffer. The sound thread may read
// these frames at any time, so they are written through the calls below only.
struct LockedRange {
  int16_t* first = nullptr;
  int firstFrames = 0;
  int16_t* second = nullptr;
  int secondFrames = 0;
  int channels = 0;

  int frames() const { return firstFrames + secondFrames; }
  // Stores the `channels` samples of frame `index` (0 .. frames() - 1) of the range.
  void storeFrame(int index, const int16_t* samples) const;
  void storeSample(int index, int16_t sample) const;
  void zero() const;

 private:
  int16_t* frameAt(int index) const;
};

// One looping buffer of 16-bit frames on a sound device, as a DirectSound secondary
// buffer was: the device's sound thread plays it round and round from `play` on,
// scaled by its volume and mixed with the device's other buffers.
//
// Two cursors tell where the device is: the play cursor is the first frame of what
// the device has taken but not yet played, the write cursor the first frame it has
// not taken yet. Frames from the write cursor on may be written; frames between the
// two are already on their way to the speakers.
//
// Threads: lock, unlock and currentPosition belong to the thread that feeds the
// buffer (the engine thread); setVolume and play may come from any thread. None of
// them blocks or allocates.
class SoundBuffer {
 public:
  // Hundredths of a decibel, as DirectSound counted: 0 is full, -10000 silence.
  static constexpr int kFullVolume = 0;
  static constexpr int kSilentVolume = -10000;

  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  int frames() const { return frames_; }
  int channels() const { return channels_; }

  // `count` frames from frame `start` on; false (nothing locked) when the range
  // does not fit the buffer.
  bool lock(int start, int count, LockedRange& range);
  // Hands the frames written into the range to the sound thread.
  void unlock(const LockedRange& range);
  // Both cursors as one consistent pair, in frames. False when the device is lost.
  bool currentPosition(int& playCursor, int& writeCursor) const;
  // Clamped to kSilentVolume..kFullVolume; kSilentVolume is exact silence.
  void setVolume(int hundredthsOfDecibel);
  int volume() const { return volume_.load(std::memory_order_relaxed); }
  // Starts the endless loop from the current cursors. False when the device is lost.
  bool play();
  // Plays from the current cursors to the end of the buffer once and stops there,
  // as a DirectSound buffer played without looping: the setup tool's test sound.
  // False when the device is lost.
  bool playOnce();
  bool playing() const { return playing_.load(std::memory_order_relaxed); }

 private:
  friend class SoundDevice;
  static constexpr int32_t kUnityGain = 1 << 16;

  // `outputChannel`: the device channel of a mono buffer, or the first of the two
  // channels of a stereo buffer.
  SoundBuffer(const SoundDevice& device, int frames, int channels, int outputChannel,
              std::unique_ptr<int16_t[]> samples);

  // Sound thread: adds `count` frames from the write cursor on, scaled by the
  // volume, into `mix` (interleaved, `mixChannels` wide) and moves the cursors.
  void mixInto(int32_t* mix, int mixChannels, int count);
  void addScaled(int32_t* mix, int mixChannels, int from, int count, int32_t gain) const;

  const SoundDevice& device_;
  const int frames_;
  const int channels_;
  const int outputChannel_;
  std::unique_ptr<int16_t[]> samples_;
  // Play cursor in the high half, write cursor in the low half: read as one pair.
  std::atomic<uint64_t> cursors_{0};
  std::atomic<int32_t> gain_{kUnityGain};  // linear, 1 << 16 = full
  std::atomic<int> volume_{kFullVolume};
  std::atomic<bool> playing_{false};
  std::atomic<bool> once_{false};  // stops at the end instead of looping
  // Bumped (release) by every unlock and read (acquire) before every mix, so what
  // the feeding thread wrote before an unlock is what the sound thread sees.
  std::atomic<uint32_t> unlocks_{0};
};

}  // namespace mixotron::platform
