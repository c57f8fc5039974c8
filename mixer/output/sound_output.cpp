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
  if (count <= 0) return;
  const int currentStep = step.load(std::memory_order_relaxed);
  beginRunIfNeeded(frames, currentStep);
  if (!interpolated_) return writeWholeFrames(frames, count, currentStep);
  // A run that leaves normal speed without a reset goes through the filter from
  // here on (the deck always resets when its pitch changes, so this is rare).
  if (currentStep != kPitchUnit || phase_ != 0) filtering_ = true;
  if (filtering_) return writeInterpolated(frames, count, currentStep);
  history_.pushMany(frames, count);
  writeWholeFrames(frames, count, currentStep);
}

void SoundOutput::beginRunIfNeeded(const int16_t* firstFrame, int currentStep) {
  if (runStarted_) return;
  runStarted_ = true;
  interpolated_ = interpolatedWanted_;
  // A primed run goes on from the lagging audio heard, so the lag stays (at
  // normal speed the filter's frames are still the deck's, bit for bit).
  filtering_ = interpolated_ && (currentStep != kPitchUnit || phase_ != 0 || primed_);
  // Unprimed, the audio before this run is another place of the track, or
  // silence: the filter starts from the run's own first frame instead.
  if (interpolated_ && !primed_) history_.restart(firstFrame);
}

void SoundOutput::primeHistory(const int16_t* frames, int count) {
  // Audio heard without the lag goes on at the first frame written.
  if (count <= 0 || runStarted_ || !filtering_) return;
  if (!primed_) history_.restart(frames);  // fewer frames than the filter reaches
  primed_ = true;
  history_.pushMany(frames, count);
}

// Each deck frame in order: the phase gains 4096, and while it holds a whole step
// the frame is emitted once more and the step is taken off.
void SoundOutput::writeWholeFrames(const int16_t* frames, int count, int currentStep) {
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

// The same count as writeWholeFrames. The phase left after taking a step off is
// how far, in 1/4096 of a frame, the produced frame lies before the deck frame
// just added: the filter computes the audio there.
void SoundOutput::writeInterpolated(const int16_t* frames, int count, int currentStep) {
  int filled = 0;
  for (int i = 0; i < count; ++i) {
    history_.push(frames + 2 * i);
    phase_ += kPitchUnit;
    while (phase_ >= currentStep) {
      if (filled == kScratchFrames) flushScratch(filled);
      phase_ -= currentStep;
      history_.compute(phase_, &scratch_[static_cast<size_t>(filled) * 2]);
      ++filled;
    }
  }
  flushScratch(filled);
}

void SoundOutput::passOver(const int16_t* frames, int count) {
  if (count <= 0) return;
  beginRunIfNeeded(frames, step.load(std::memory_order_relaxed));
  if (interpolated_) history_.pushMany(frames, count);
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
  runStarted_ = false;
  primed_ = false;
}

}  // namespace mixotron
