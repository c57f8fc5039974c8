#include "mixer/deck/time_stretch_feed.h"

#include "mixer/output/sound_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace mixotron {

namespace {

constexpr int kPitchUnit = 4096;
constexpr int kScratchFrames = 4096;

}  // namespace

TimeStretchFeed::TimeStretchFeed(std::unique_ptr<TimeStretcher> stretcher, const int16_t* ring,
                                 int ringFrames)
    : stretcher_(std::move(stretcher)),
      ring_(ring),
      ringFrames_(ringFrames),
      shifted_(static_cast<size_t>(ringFrames) * 2, 0),
      scratch_(static_cast<size_t>(kScratchFrames) * 2, 0) {}

int TimeStretchFeed::wrap(int frame) const {
  frame %= ringFrames_;
  return frame < 0 ? frame + ringFrames_ : frame;
}

void TimeStretchFeed::setStep(int step) {
  if (step <= 0 || step == step_) return;
  step_ = step;
  stretcher_->setPitchScale(static_cast<double>(kPitchUnit) / step);
}

void TimeStretchFeed::restart(int from, int history) {
  stretcher_->reset();
  attacks_.restart();
  const int pad = stretcher_->startPad();
  history = std::clamp(history, 0, pad);
  // What the stretcher gives for the pad is its delay: only what follows is the
  // shifted frame `from` on.
  toDrop_ = stretcher_->startDelay();
  // Silence for the part of the pad the ring has no audio for, then the ring's
  // frames before `from`.
  std::fill(scratch_.begin(), scratch_.end(), int16_t{0});
  for (int silent = pad - history; silent > 0;) {
    const int piece = std::min(silent, TimeStretcher::kMaxProcessFrames);
    stretcher_->process(scratch_.data(), piece);
    silent -= piece;
  }
  feedPos_ = wrap(from - history);
  shiftedEnd_ = feedPos_;
  feed(from, history);
  shiftedEnd_ = from;
  validFrames_ = 0;
  started_ = true;
}

bool TimeStretchFeed::covers(int frame) const {
  return started_ && distance(frame, shiftedEnd_) <= validFrames_;
}

int TimeStretchFeed::feed(int end, int limit) {
  int left = std::min(limit, distance(feedPos_, end));
  int made = 0;
  while (left > 0) {
    const int piece = std::min({left, TimeStretcher::kMaxProcessFrames, ringFrames_ - feedPos_});
    stretcher_->process(ring_ + static_cast<size_t>(feedPos_) * 2, piece);
    feedPos_ = wrap(feedPos_ + piece);
    left -= piece;
    made += keepOutput();
  }
  return made;
}

// Takes what the stretcher has ready: first its delay, dropped, then shifted
// frames, kept beside the ring frames they came from. The stretcher may run a few
// frames ahead of its input for a moment after a change of scale; shifted frames
// never pass the frames fed, so the count of what is heard stays a count of ring
// frames.
int TimeStretchFeed::keepOutput() {
  int kept = 0;
  while (stretcher_->available() > 0) {
    const int got = stretcher_->retrieve(scratch_.data(), kScratchFrames);
    if (got <= 0) break;
    const int dropped = std::min(got, toDrop_);
    toDrop_ -= dropped;
    int count = std::min(got - dropped, distance(shiftedEnd_, feedPos_));
    const int16_t* from = scratch_.data() + static_cast<size_t>(dropped) * 2;
    while (count > 0) {
      const int piece = std::min(count, ringFrames_ - shiftedEnd_);
      std::memcpy(shiftedAt(shiftedEnd_), from, static_cast<size_t>(piece) * 2 * sizeof(int16_t));
      attacks_.feed(from, shiftedEnd_, piece);
      from += piece * 2;
      count -= piece;
      kept += piece;
      shiftedEnd_ = wrap(shiftedEnd_ + piece);
    }
  }
  validFrames_ = std::min(validFrames_ + kept, ringFrames_ - 1);
  return kept;
}

void TimeStretchFeed::send(SoundOutput& output, int from, int to) const {
  if (to >= from) {
    output.write(shiftedAt(from), to - from);
  } else {
    output.write(shiftedAt(from), ringFrames_ - from);
    output.write(shiftedAt(0), to);
  }
}

void TimeStretchFeed::primeOutput(SoundOutput& output, int from) const {
  if (!started_) return;
  const int held = validFrames_ - distance(from, shiftedEnd_);
  const int count = std::min(SoundOutput::kPrimeFrames, held);
  if (count <= 0) return;
  const int first = wrap(from - count);
  if (first < from) return output.primeHistory(shiftedAt(first), count);
  output.primeHistory(shiftedAt(first), ringFrames_ - first);
  output.primeHistory(shiftedAt(0), from);
}

void TimeStretchFeed::blend(int from, int count, bool towardShifted) {
  for (int i = 0; i < count; ++i) {
    const int frame = wrap(from + i);
    float toShifted = (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
    if (!towardShifted) toShifted = 1.0f - toShifted;
    int16_t* shifted = shiftedAt(frame);
    const int16_t* plain = ring_ + static_cast<size_t>(frame) * 2;
    for (int channel = 0; channel < 2; ++channel) {
      const float mixed = static_cast<float>(plain[channel]) * (1.0f - toShifted) +
                          static_cast<float>(shifted[channel]) * toShifted;
      shifted[channel] = static_cast<int16_t>(std::lround(mixed));
    }
  }
}

}  // namespace mixotron
