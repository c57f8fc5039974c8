#pragma once

#include "mixer/output/sinc_interpolator.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace mixotron {

// One deck's way to the listener. Every kind plays a device ring of 221184 frames
// (about 5 s) in an endless loop and shares what this class does: the pitch is
// applied here, and the audio written but not yet heard is counted here, from the
// device's progress.
//
// The pitch decides how many frames a write produces and the phase carried between
// writes, always by the same count. What each produced frame holds depends on the
// mode: interpolated (the default) computes it by band-limited interpolation at its
// exact place between the deck's frames; whole-frame repeats or drops whole deck
// frames. At normal speed (step 4096) both copy the deck's frames bit for bit,
// with no delay unless a primed run keeps the lag (below). At any other step the
// interpolated frames lag the whole-frame ones by SincInterpolator::kDelayFrames
// deck frames (15, about 0.34 ms): the filter needs that much audio after each
// point. That lag is not counted in pending() (far below what the beat display
// could tell); lagFrames() gives it to whoever places beats to the frame. Because
// of it, a deck that resends its audio from the frame pending() counts as heard
// gives the frames before that one first (primeHistory): the listener is still
// hearing them, and the resent run takes up from there rather than jumping the lag.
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
  // Deck frames heard up to the next write's first frame, given after a reset and
  // before that write (in pieces, oldest first, if they wrap). If the run before
  // lagged, the next run starts its interpolation from them and keeps the lag,
  // even at normal speed, so a resend of the same audio goes on without a jump.
  // Nothing is written for them. They are ignored after a run without the lag,
  // and a run not given them starts from its own first frame (after a load, a
  // seek or a jump): it holds that frame while it takes the lag on, rather than
  // playing again what was heard. kPrimeFrames are enough; fewer are allowed.
  static constexpr int kPrimeFrames = SincInterpolator::kReachFrames;
  void primeHistory(const int16_t* frames, int count);
  // The device the deck is counted on has stopped for good (unplugged, its sound
  // server or driver gone): nothing written is heard any more and the cursors
  // stand still. Engine thread, after a poll; never blocks.
  virtual bool deviceLost() const { return false; }
  // Deck frames the pitch filter holds back beyond what pending() counts: the
  // frame heard now is pending() + lagFrames() before the write index's deck
  // frame. Engine thread.
  int lagFrames() const { return filtering_ ? SincInterpolator::kDelayFrames : 0; }

  // Interpolated (true) or whole-frame (false) pitch; see the class comment. Set
  // before the engine thread starts, or on the engine thread; a run of audio
  // already under way keeps its mode until the next reset.
  void setInterpolated(bool on) { interpolatedWanted_ = on; }
  bool interpolated() const { return interpolatedWanted_; }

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
  // Deck frames that were passed over without being written (the late part of a
  // write): the interpolation still needs them before the frames that follow.
  void passOver(const int16_t* frames, int count);

 private:
  // Resampled frames go through this buffer, allocated once, in pieces.
  static constexpr int kScratchFrames = 4096;

  void flushScratch(int& filled);
  void writeWholeFrames(const int16_t* frames, int count, int currentStep);
  void writeInterpolated(const int16_t* frames, int count, int currentStep);
  // The first frames since the last reset: the history starts from them, and the
  // run is copied bit-exact while it stays at normal speed with no phase.
  void beginRunIfNeeded(const int16_t* firstFrame, int currentStep);

  const int wrapBound_;
  int outstanding_ = 0;  // output frames written ahead of the reference cursor
  int phase_ = 0;        // resampler accumulator in 1/4096 of an input frame
  std::vector<int16_t> scratch_;

  // Engine thread (see setInterpolated).
  bool interpolatedWanted_ = true;
  bool interpolated_ = true;  // the mode of the current run, taken at its start
  // A run is the audio written since the last reset. Until its first write the
  // history holds nothing that belongs to it.
  bool runStarted_ = false;
  // The history was primed since the last reset: the run continues the lagging
  // audio heard.
  bool primed_ = false;
  // The run goes through the filter (with its lag) rather than being copied. Once
  // set it stays until the next reset, so the lag is taken on at most once in a
  // run: when the step leaves 4096 without a reset, which the deck never does
  // (it resets whenever it applies a pitch). A primed run keeps it from the run
  // before, so the lag is dropped only where the audio jumps anyway. Between runs
  // it says whether the run before lagged.
  bool filtering_ = false;
  SincInterpolator history_;
};

}  // namespace mixotron
