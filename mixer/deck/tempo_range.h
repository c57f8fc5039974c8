#pragma once

#include <cstdint>

namespace mixotron {

// The octave of tempos a DJ wants to see: a tempo outside it is halved or doubled
// until it falls in, so that a drum and bass track reads 87 or 174 as the DJ
// prefers. The setting "Tempo range" stores the lower end in beats per minute;
// the upper end is twice that. 0 (the default) leaves every tempo as the
// analysis finds it.
struct TempoRange {
  int32_t lowest = 0;

  bool foldsTempo() const { return lowest > 0; }
  int32_t highest() const { return 2 * lowest; }
  // `bpm` halved or doubled into lowest..highest (both ends included); a value
  // outside 1..999 (no tempo) and every value when the range is off come back
  // unchanged.
  float fold(float bpm) const;

  // The range a stored setting names (one of kTempoRangeChoices, common/settings.h);
  // an unknown number gives the default.
  static TempoRange fromSetting(uint32_t stored);
};

// The range of the "Tempo range" setting, for every deck's beat analysis: set once
// at start-up, read by the engine thread.
void setShownTempoRange(TempoRange range);
TempoRange shownTempoRange();

}  // namespace mixotron
