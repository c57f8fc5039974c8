#pragma once

#include "mixer/deck/tempo_range.h"
#include "mixer/deck/track_info.h"

#include <string>

namespace mixotron {

struct OfflineAnalysis {
  bool opened = false;
  std::string error;       // why the file could not be analysed
  TrackInfo info;          // the record after the whole track was heard
  double seconds = 0.0;    // length of the decoded audio
};

// Runs a whole file through the deck's decoder and beat analysis as fast as the
// processor allows, as a deck playing it from the start would hear it. `start` is
// the record the analysis continues from (a fresh or cached one, as at a load);
// tempos are folded into `range`.
OfflineAnalysis analyzeTrack(const std::string& path, const TrackInfo& start,
                             bool optimizedBeatDetection, TempoRange range = {});

}  // namespace mixotron
