#pragma once

#include <cstdint>

namespace mixotron {

// How a record of the track info cache tells that its tempo came from the
// whole-track analysis: its bpmConfidence is kAnalysedConfidence plus the
// analysis's confidence in thousandths. A deck's run of consistent estimates would
// need 2^30 blocks (about 25 years of audio) to reach it, so a deck never replaces
// such a tempo; one the user fixed by hand (TrackInfo::kUserFixedConfidence)
// stands above it.
inline constexpr int32_t kAnalysedConfidence = int32_t{1} << 30;
inline constexpr int32_t kAnalysedConfidenceSteps = 1000;

inline bool isAnalysedConfidence(int32_t bpmConfidence) {
  return bpmConfidence >= kAnalysedConfidence &&
         bpmConfidence <= kAnalysedConfidence + kAnalysedConfidenceSteps;
}

}  // namespace mixotron
