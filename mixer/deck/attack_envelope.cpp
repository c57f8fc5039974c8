#include "mixer/deck/attack_envelope.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace mixotron {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
// The kick's body lies below this; hi-hats and most of a snare's noise above it.
constexpr double kLowPassHz = 250.0;
const float kLowPassAlpha =
    static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * kLowPassHz / 44100.0));
// The first entries after a restart are still filling the 10 ms average: their
// rise is the filter's, not the music's.
constexpr int kWarmEntries = 14;
// The quiet before a beat is looked for this far (about 20 ms) before its peak.
constexpr int kQuietEntries = 24;
// The two points of the rise that place its start: these shares of the way from
// the quiet to the peak.
constexpr float kLowShare = 0.2f;
constexpr float kHighShare = 0.5f;
// A peak below this mean magnitude (in sample units, about -50 dB) is no beat.
constexpr float kQuietestBeat = 100.0f;
// A beat rises by at least this share of its peak within kQuietEntries; what
// rises less is the wobble of a held sound.
constexpr float kLeastRiseShare = 0.4f;
// A rise this near the largest in the window counts as the beat's, when it comes
// first.
constexpr float kNearLargestRise = 0.5f;

int wrapEntry(long long entry) {
  return static_cast<int>(entry & (AttackEnvelope::kEntries - 1));
}

}  // namespace

void AttackEnvelope::restart() {
  lowPassed_ = 0.0f;
  averageSum_ = 0.0;
  std::fill(std::begin(magnitudes_), std::end(magnitudes_), 0.0f);
  magnitudePos_ = 0;
}

void AttackEnvelope::feed(const int16_t* frames, int ringFrame) {
  feed(frames, ringFrame, kEntriesPerBlock * kFramesPerEntry);
}

void AttackEnvelope::feed(const int16_t* frames, int ringFrame, int count) {
  for (int i = 0; i < count; ++i, frames += 2) {
    const float mono = 0.5f * (static_cast<float>(frames[0]) + static_cast<float>(frames[1]));
    lowPassed_ += kLowPassAlpha * (mono - lowPassed_);
    const float magnitude = std::fabs(lowPassed_);
    const int leaving = (magnitudePos_ - kAverageFrames) & (kAverageCapacity - 1);
    averageSum_ += static_cast<double>(magnitude) - magnitudes_[leaving];
    magnitudes_[magnitudePos_] = magnitude;
    magnitudePos_ = (magnitudePos_ + 1) & (kAverageCapacity - 1);
    const int frame = (ringFrame + i) % kRingFrames;
    if (frame % kFramesPerEntry == kFramesPerEntry - 1) {
      levels_[frame / kFramesPerEntry].store(static_cast<float>(averageSum_ / kAverageFrames),
                                             kRelaxed);
    }
  }
}

float AttackEnvelope::at(int entry) const { return levels_[wrapEntry(entry)].load(kRelaxed); }

// The frame (unwrapped, fractional) where the level last rises through `level`
// before entry `peak`, looking back no further than entry `from`; NaN if it
// does not.
double AttackEnvelope::crossing(float level, long long from, long long peak) const {
  long long below = peak - 1;
  while (below >= from && at(wrapEntry(below)) >= level) --below;
  if (below < from) return std::numeric_limits<double>::quiet_NaN();
  const float before = at(wrapEntry(below));
  const float after = at(wrapEntry(below + 1));
  const double fraction = after > before ? (level - before) / (after - before) : 0.0;
  return (static_cast<double>(below) + fraction) * kFramesPerEntry + (kFramesPerEntry - 1);
}

// Entries are counted on from the first valid frame's entry without wrapping, so
// the window and the valid audio compare as plain numbers.
double AttackEnvelope::attackNear(double around, int before, int after, int validFrom,
                                  int validFrames, bool wholeWindow) const {
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  if (validFrames <= 0 || !std::isfinite(around)) return kNone;
  // The level of entry e is the one at the end of its frames, frame 36 e + 35.
  const double lastFrameOfEntry = kFramesPerEntry - 1;
  double offset = std::fmod(around - validFrom, static_cast<double>(kRingFrames));
  if (offset < -kRingFrames / 2) offset += kRingFrames;
  if (offset > kRingFrames / 2) offset -= kRingFrames;
  const double aroundFrame = validFrom + offset;
  const long long firstValid = (validFrom + kFramesPerEntry - 1) / kFramesPerEntry + kWarmEntries;
  const long long lastValid = (static_cast<long long>(validFrom) + validFrames) / kFramesPerEntry - 1;
  const auto windowFrom =
      static_cast<long long>(std::ceil((aroundFrame - before - lastFrameOfEntry) / kFramesPerEntry));
  const auto windowTo =
      static_cast<long long>(std::floor((aroundFrame + after - lastFrameOfEntry) / kFramesPerEntry));
  if (wholeWindow && (windowFrom < firstValid || windowTo > lastValid)) return kNone;
  const long long from = std::max(firstValid, windowFrom);
  const long long to = std::min(lastValid, windowTo);
  if (from > to) return kNone;

  // The beat's rise: the first that comes near the largest rise above the quiet
  // before it. A later swell within the same beat (the body of a kick that a
  // stretcher has made waver, a bass note under it) may rise a little more, but
  // the beat started before it.
  const auto riseAt = [&](long long e) {
    const float level = at(wrapEntry(e));
    float quiet = level;
    for (long long j = std::max(firstValid, e - kQuietEntries); j < e; ++j) {
      quiet = std::min(quiet, at(wrapEntry(j)));
    }
    return level - quiet;
  };
  float largestRise = -1.0f;
  for (long long e = from; e <= to; ++e) largestRise = std::max(largestRise, riseAt(e));
  long long rising = from;
  while (rising < to && riseAt(rising) < kNearLargestRise * largestRise) ++rising;
  // The beat's peak follows while the level still grows.
  long long peak = rising;
  while (peak < lastValid && at(wrapEntry(peak + 1)) > at(wrapEntry(peak))) ++peak;
  // Still rising where the measured audio ends: its peak, and so its shape, is not
  // known yet.
  if (peak == lastValid) return kNone;
  const float peakLevel = at(wrapEntry(peak));
  const long long quietFrom = std::max(firstValid, peak - kQuietEntries);
  float quiet = peakLevel;
  for (long long e = quietFrom; e < peak; ++e) quiet = std::min(quiet, at(wrapEntry(e)));
  if (peakLevel - quiet < kLeastRiseShare * peakLevel || peakLevel < kQuietestBeat) return kNone;
  // The rise crosses a low and a high share of the way up; the line through both
  // meets the quiet level where the beat starts. A crossing alone would lie a
  // fixed number of ring frames into the beat, which a pitch stretches or
  // shrinks: the start is the same moment at any speed.
  const double low = crossing(quiet + kLowShare * (peakLevel - quiet), quietFrom, peak);
  const double high = crossing(quiet + kHighShare * (peakLevel - quiet), quietFrom, peak);
  if (std::isnan(low) || std::isnan(high)) return kNone;
  const double frame = low - (high - low) * kLowShare / (kHighShare - kLowShare);
  return std::fmod(frame + kRingFrames, static_cast<double>(kRingFrames));
}

}  // namespace mixotron

