#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "mixer/deck/onset_bands.h"
#include "mixer/deck/tempo_estimator.h"
#include "mixer/deck/tempo_range.h"
#include "mixer/deck/track_info.h"

namespace mixotron {

// The tempo of a whole track, measured before it is played: the file is decoded
// from start to end through the decoder layer, its onsets taken in several bands,
// and from them the tempo, the first beat and how sure the analysis is.
//
// One analyser serves any number of tracks, one after another, on one thread;
// all its buffers are allocated when it is made, for up to kMaxSeconds of audio
// (a longer track is judged by its first kMaxSeconds).
class TrackTempoAnalyzer {
 public:
  static constexpr int kMaxSeconds = 20 * 60;

  // Below this confidence a tempo is not stored: the track is left to a deck's
  // own detector, which measures it as it plays. The confidence is the product of
  // four measures that are each 1 when nothing speaks against the tempo (see
  // TempoEstimator::Estimate); a quarter is two of them at half their mark, so a
  // tempo is stored unless more than one thing is in doubt.
  static constexpr double kStoredConfidence = 0.25;

  struct Result {
    bool opened = false;
    std::string error;            // why the file could not be read
    bool found = false;           // a tempo sure enough to store was found
    // The tempo measured, folded into the range asked for, and how sure it is
    // (0..1). Kept when it is too unsure to store (found false); 0 when there was
    // no tempo at all.
    float bpm = 0.0f;
    double confidence = 0.0;
    double firstBeatSeconds = 0.0;
    float firstBeatPosition = 0.0f;  // fraction of the track, as the decoder counts
    double seconds = 0.0;         // length of the decoded audio
  };

  TrackTempoAnalyzer();

  // Decodes the file at `path` whole and measures it. Setting `*cancel` (from any
  // thread) stops the decoding within a block; the result is then not opened, with
  // the error "cancelled".
  Result analyze(const std::string& path, TempoRange range = {},
                 const std::atomic<bool>* cancel = nullptr);

  // The same in steps, for audio that comes from elsewhere: begin, every block of
  // 44.1 kHz stereo frames in order, then finish with the track's length in
  // frames (for the first beat's position).
  void begin();
  void addBlock(const int16_t* samples, int frames);
  Result finish(TempoRange range, uint64_t trackFrames);

  // Puts what `result` found into `info`: the tempo, its confidence (see
  // analysed_tempo.h) and the first beat as the start of the music. Nothing
  // changes when no tempo sure enough to store was found (a deck's own detector
  // then measures the track as it plays) or when the user fixed the tempo by hand.
  static void fill(const Result& result, TrackInfo& info);

 private:
  static int maxFrames();

  OnsetBands onsets_;
  TempoEstimator estimator_;
  std::vector<int16_t> block_;
  uint64_t framesSeen_ = 0;
};

}  // namespace mixotron
