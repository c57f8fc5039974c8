#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace mixotron {

// One deck's way to the listener. Every kind plays a device ring of 221184 frames
// (about 5 s) in an endless loop and shares what this class does: the pitch is
// applied here, by dropping or repeating whole frames, and the audio written but
// not yet heard is counted here, from the device's progress.
//
// The operations keep this order in every kind: write, poll, pending, fillSilence,
// setVolume, setCueVolume, start, reset. The engine thread calls write, poll,
// pending, fillSilence and reset; the user-interface thread calls setVolume (for
// kinds whose volume is a device setting) and setCueVolume; start is called once
// before the engine thread runs.
class SoundOutput {
 public:
  static constexpr int kRingFrames = 221184;
  static constexpr int kPitchUnit = 4096;

  virtual ~SoundOutput() = default;
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // Resamples `count` stereo deck frames by `step` and stores them at the write
  // index; a count of 0 does nothing.
  virtual void write(const int16_t* frames, int count);
  // Reads the device's current cursors.
  virtual void poll() = 0;
  // Deck frames written and not yet heard (negative when the device has passed
  // the written audio).
  virtual int pending();
  // Silences the ring from the write index up to the play cursor and moves the
  // write index there, so a paused deck is silent.
  virtual void fillSilence() = 0;
  // Master level of the deck, 0..256.
  virtual void setVolume(int level) = 0;
  // Headphone level of the deck, 0..256; nothing in kinds without a headphone path.
  virtual void setCueVolume(int level) = 0;
  // Starts the looping playback; false when the device refuses (the kind says why).
  virtual bool start() = 0;
  // Forgets everything pending: write index = the reference cursor.
  virtual void reset();
  // The device the deck is counted on has stopped for good (unplugged, its sound
  // server or driver gone): nothing written is heard any more and the cursors
  // stand still. Engine thread, after a poll; never blocks.
  virtual bool deviceLost() const { return false; }

  // Resampling step in 1/4096: the deck's pitch. Set by the engine thread.
  std::atomic<int> step{kPitchUnit};

 protected:
  // `wrapBound`: a cursor that moved back by less than this has really gone
  // forward around the ring (device kinds differ in how far their cursors jitter).
  explicit SoundOutput(int wrapBound);

  // The kind's device ring(s): stores `count` frames at the write index,
  // wrapping at kRingFrames, and advances the write index.
  virtual void storeFrames(const int16_t* frames, int count) = 0;
  // The device cursor that `outstanding` counts from, as read by the last poll.
  virtual int referenceCursor() const = 0;
  // Moves the write index to the reference cursor.
  virtual void rewindWriteIndex() = 0;

  int outstanding() const { return outstanding_; }
  void setOutstanding(int frames) { outstanding_ = frames; }
  int phase() const { return phase_; }
  void setPhase(int phase) { phase_ = phase; }
  // n = (phase + count * 4096) / step: the output frames a write of `count` deck
  // frames produces.
  int outputFramesFor(int count, int currentStep) const {
    const int64_t input = static_cast<int64_t>(phase_) + static_cast<int64_t>(count) * kPitchUnit;
    return static_cast<int>(input / currentStep);
  }

 private:
  // Resampled frames go through this buffer, allocated once, in pieces.
  static constexpr int kScratchFrames = 4096;

  void flushScratch(int& filled);

  const int wrapBound_;
  int outstanding_ = 0;  // output frames written ahead of the reference cursor
  int phase_ = 0;        // resampler accumulator in 1/4096 of an input frame
  std::vector<int16_t> scratch_;
};

}  // namespace mixotron
