#include "mixer/output/wave_out_share_output.h"

#include "mixer/output/scaled_sample.h"
#include "mixer/output/sound_failure_messages.h"

#include <new>

namespace mixotron {

WaveOutShareOutput::WaveOutShareOutput(SharedWaveOut& shared, int share, std::string& fatalMessage)
    : SoundOutput(0), shared_(shared), share_(share) {
  ring_.reset(new (std::nothrow) int16_t[static_cast<size_t>(kRingFrames) * 2]());
  if (!ring_) {
    fatalMessage = kNotEnoughMemoryMessage;
    return;
  }
  shared_.registerShare(share_, ring_.get());
}

void WaveOutShareOutput::poll() {
  shared_.poll();
  playIndex_ = shared_.playIndex();
}

// Only the engine thread reads this ring (to mix it), so plain stores do.
void WaveOutShareOutput::storeFrames(const int16_t* frames, int count) {
  const int level = level_.load(std::memory_order_relaxed);
  for (int i = 0; i < count; ++i) {
    int16_t* at = &ring_[2 * static_cast<size_t>(writeIndex_)];
    at[0] = scaleSample(frames[2 * i], level);
    at[1] = scaleSample(frames[2 * i + 1], level);
    if (++writeIndex_ == kRingFrames) writeIndex_ = 0;
  }
}

void WaveOutShareOutput::write(const int16_t* frames, int count) {
  if (count == 0) return;
  const int from = writeIndex_;
  const int before = outstanding();
  SoundOutput::write(frames, count);
  // The positions move at level 0 too, so the deck's count of what it has queued
  // stays true; only the card hears nothing of it.
  if (level_.load(std::memory_order_relaxed) == 0) {
    shared_.goSilent(share_, from);
  } else {
    shared_.mix(share_, from, outstanding() - before);
  }
}

void WaveOutShareOutput::fillSilence() {
  shared_.goSilent(share_, writeIndex_);
  writeIndex_ = playIndex_;
}

}  // namespace mixotron
