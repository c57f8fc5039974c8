#pragma once

#include "mixer/output/sound_output.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mixotron {

// A sound output whose device is a ring in memory played by a clock that its
// owner advances by hand. Engine tests use it to be exact and fast (no real time
// passes), and long soak runs use it to play hours of music in minutes. What the
// "device" plays is kept, so a test can check every frame a listener would hear.
class VirtualClockOutput : public SoundOutput {
 public:
  // `captureFrames`: how many played frames to keep (allocated now); 0 keeps none.
  explicit VirtualClockOutput(size_t captureFrames = 0);

  void poll() override;
  void fillSilence() override;
  void setVolume(int level) override { volume_.store(level, std::memory_order_relaxed); }
  void setCueVolume(int level) override { cueVolume_.store(level, std::memory_order_relaxed); }
  bool start() override;
  void reset() override;

  // Plays `frames` more frames of the ring, from the play cursor on. Call it from
  // the thread that drives the engine steps (or stop the engine first).
  void advance(int frames);

  int playCursor() const { return playCursor_; }
  int writeIndex() const { return writeIndex_; }
  int volume() const { return volume_.load(std::memory_order_relaxed); }
  int cueVolume() const { return cueVolume_.load(std::memory_order_relaxed); }
  bool started() const { return started_; }
  int resetCount() const { return resetCount_; }

  // The frames played so far (interleaved stereo), up to the capture size.
  const std::vector<int16_t>& played() const { return played_; }
  void clearPlayed() { played_.clear(); }

 protected:
  void storeFrames(const int16_t* frames, int count) override;
  int referenceCursor() const override { return polledCursor_; }
  void rewindWriteIndex() override { writeIndex_ = polledCursor_; }

 private:
  std::vector<int16_t> ring_;
  size_t captureLimit_;
  std::vector<int16_t> played_;
  int playCursor_ = 0;    // where the device plays now
  int polledCursor_ = 0;  // the play cursor as the last poll saw it
  int writeIndex_ = 0;
  // Nothing was written since the ring was last silenced whole (playing does not
  // change the ring): spares a paused deck from silencing all of it at every step.
  bool silentAhead_ = false;
  bool started_ = false;
  int resetCount_ = 0;
  std::atomic<int> volume_{256};
  std::atomic<int> cueVolume_{0};
};

}  // namespace mixotron
