#pragma once

#include "mixer/output/shared_wave_out.h"
#include "mixer/output/sound_output.h"

#include <atomic>
#include <memory>
#include <string>

namespace mixotron {

// A deck's share of the one card both decks play through without DirectSound
// (SharedWaveOut): the deck's frames, scaled by its level, go to a ring of its own
// and are then mixed into the card's ring. A deck that is paused, or at level 0,
// goes silent there. No headphone path.
//
// Threads: the engine thread does everything (the deck defers level changes to
// it); start does nothing, as the shared card was started before the decks.
class WaveOutShareOutput : public SoundOutput {
 public:
  WaveOutShareOutput(SharedWaveOut& shared, int share, std::string& fatalMessage);

  void write(const int16_t* frames, int count) override;
  void poll() override;
  void fillSilence() override;
  void setVolume(int level) override { level_.store(level, std::memory_order_relaxed); }
  void setCueVolume(int) override {}
  bool start() override { return true; }
  bool deviceLost() const override { return shared_.failed(); }

  int playIndex() const { return playIndex_; }
  int writeIndex() const { return writeIndex_; }
  const int16_t* ring() const { return ring_.get(); }

 protected:
  void storeFrames(const int16_t* frames, int count) override;
  int referenceCursor() const override { return playIndex_; }
  void rewindWriteIndex() override { writeIndex_ = playIndex_; }

 private:
  SharedWaveOut& shared_;
  const int share_;
  std::unique_ptr<int16_t[]> ring_;
  int playIndex_ = 0;
  int writeIndex_ = 0;
  std::atomic<int> level_{256};
};

}  // namespace mixotron
