#pragma once

#include "mixer/output/sound_output.h"
#include "platform/pcm_device.h"

#include <atomic>
#include <memory>
#include <string>

namespace mixotron {

// A deck on a sound card of its own, reached directly (two cards without
// DirectSound): the card plays the deck's ring round and round, and the level is
// applied while the samples are written. Late frames are written where they fall.
// No headphone path.
//
// Threads: everything but start comes from the engine thread (the deck defers
// level changes to it); start comes once before the engine thread runs.
class WaveOutDeviceOutput : public SoundOutput {
 public:
  // `device`: the opened card, or null when it could not be opened. The output
  // then plays nothing and `fatalMessage` says why.
  WaveOutDeviceOutput(std::unique_ptr<platform::PcmDevice> device, std::string& fatalMessage);
  // Stops and closes the card before the ring it plays goes.
  ~WaveOutDeviceOutput() override;

  void poll() override;
  void fillSilence() override;
  void setVolume(int level) override { level_.store(level, std::memory_order_relaxed); }
  void setCueVolume(int) override {}
  bool start() override;
  bool deviceLost() const override { return device_ && device_->failed(); }

  int playIndex() const { return playIndex_; }
  int writeIndex() const { return writeIndex_; }
  // The ring the card plays (interleaved stereo, kRingFrames long).
  const int16_t* ring() const { return ring_.get(); }

 protected:
  void storeFrames(const int16_t* frames, int count) override;
  int referenceCursor() const override { return playIndex_; }
  void rewindWriteIndex() override { writeIndex_ = playIndex_; }

 private:
  void zeroRing(int from, int to);

  std::unique_ptr<int16_t[]> ring_;
  std::unique_ptr<platform::PcmDevice> device_;
  int playIndex_ = 0;
  int writeIndex_ = 0;
  std::atomic<int> level_{256};
  // Nothing was written since the ring was last zeroed whole: a paused deck, whose
  // write index meets the play index at almost every step, spares the card's
  // whole ring a zeroing it already has.
  bool ringSilent_ = true;
};

}  // namespace mixotron
