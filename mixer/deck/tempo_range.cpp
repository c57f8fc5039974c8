/*
 * Folds tempos into the chosen octave and keeps the range for every deck's analysis in one atomic,
 * written and read with relaxed ordering.
 */
#include "mixer/deck/tempo_range.h"

#include "common/settings.h"

#include <algorithm>
#include <atomic>

namespace mixotron {

namespace {

// Only the lower end is stored, since the upper end is always twice it.
std::atomic<int32_t> shownLowest{0};

}  // namespace

float TempoRange::fold(float bpm) const {
  // The negated range test also returns NaN unchanged.
  if (!foldsTempo() || !(bpm >= 1.0f && bpm <= 999.0f)) return bpm;
  const float low = static_cast<float>(lowest);
  const float high = static_cast<float>(highest());
  // Powers of two are exact in float: folding changes no other digit.
  while (bpm > high) bpm *= 0.5f;
  while (bpm < low) bpm *= 2.0f;
  return bpm;
}

TempoRange TempoRange::fromSetting(uint32_t stored) {
  const bool known = std::find(kTempoRangeChoices.begin(), kTempoRangeChoices.end(), stored) !=
                     kTempoRangeChoices.end();
  // An unlisted number gives lowest 0, which turns folding off.
  return TempoRange{known ? static_cast<int32_t>(stored) : 0};
}

void setShownTempoRange(TempoRange range) {
  shownLowest.store(range.lowest, std::memory_order_relaxed);
}

TempoRange shownTempoRange() { return TempoRange{shownLowest.load(std::memory_order_relaxed)}; }

}  // namespace mixotron
