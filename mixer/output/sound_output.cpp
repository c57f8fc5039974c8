#include "mixer/output/sound_output.h"

#include <cstring>

namespace mixotron {

SoundOutput::SoundOutput(int wrapBound)
    : wrapBound_(wrapBound), scratch_(static_cast<size_t>(kScratchFrames) * 2) {}

void SoundOutput::flushScratch(int& filled) {
  if (filled == 0) return;
  storeFrames(scratch_.data(), filled);
  outstanding_ += filled;
  filled = 0;
}

void SoundOutput::write(const int16_t* frames, int count) {
  const int currentStep = step.load(std::memory_order_relaxed);
  int filled = 0;
  for (int i = 0; i < count; ++i) {
    phase_ += kPitchUnit;
    while (phase_ >= currentStep) {
      if (filled == kScratchFrames) flushScratch(filled);
      std::memcpy(&scratch_[static_cast<size_t>(filled) * 2], frames + 2 * i,
                  2 * sizeof(int16_t));
      ++filled;
      phase_ -= currentStep;
    }
  }
  flushScratch(filled);
}

int SoundOutput::pending() {
  const int before = referenceCursor();
  poll();
  int progress = referenceCursor() - before;
  if (progress < wrapBound_) progress += kRingFrames;
  outstanding_ -= progress;
  if (outstanding_ <= -kRingFrames) outstanding_ += kRingFrames;
  const int64_t currentStep = step.load(std::memory_order_relaxed);
  // Output frames back into deck frames, rounded up: a frame partly heard still
  // counts as pending.
  return static_cast<int>((currentStep * outstanding_ - phase_ + 4095) / kPitchUnit);
}

void SoundOutput::reset() {
  rewindWriteIndex();
  outstanding_ = 0;
  phase_ = 0;
}

}  // namespace mixotron
