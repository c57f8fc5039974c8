#pragma once

#include <utility>
#include <vector>

#include "mixer/deck/onset_bands.h"

namespace mixotron {

// The tempo of a whole track from its band onsets: which beat period the onsets
// repeat at (an autocorrelation over the whole track, read at the period and its
// multiples), which metrical level of that lattice is the beat (a tempo prior a
// DJ would choose, and whether the kick and snare bands strike at that level),
// the exact period (the beats tracked through the whole track, so that a
// drummer's drift averages out), the phase of the beats, and how sure all this
// is: how strongly the onsets repeat, whether another tempo repeats nearly as
// well, whether the beats keep time and how much of the track they hold. All working memory is allocated with the
// object for tracks of up to `maxFrames` onset frames; estimate() allocates nothing.
class TempoEstimator {
 public:
  struct Estimate {
    bool found = false;
    double bpm = 0.0;
    double firstBeatFrame = 0.0;  // onset frame of the first beat of the music
    double confidence = 0.0;      // 0..1: the product of the four below
    // What the confidence is made of, each 0..1 (1: nothing speaks against it):
    double periodicity = 0.0; // how strongly the onsets repeat at the period
    double margin = 0.0;      // how far the tempo's family leads any other tempo, and
                              // its kick and bass lead three halves and two thirds of it
    double steadiness = 0.0;  // how closely the tracked beats keep to one period
    double coverage = 0.0;    // how much of the music holds such beats
  };

  // Slowest and fastest tempos considered.
  static constexpr double kMinBpm = 50.0;
  static constexpr double kMaxBpm = 210.0;
  // The longest lag correlated, in seconds: far enough for a precise period.
  static constexpr double kLongestLagSeconds = 8.0;

  explicit TempoEstimator(int maxFrames);

  Estimate estimate(const OnsetBands& onsets);

 private:
  void prepareSignals(const OnsetBands& onsets, int frames);
  void correlate(const std::vector<float>& signal, std::vector<float>& out, int frames, int lags);
  double combSalience(double period) const;
  double comb(const std::vector<float>& correlation, double period) const;
  std::pair<double, double> bestNear(const std::vector<float>& correlation, double period) const;
  double pulseLead(double period) const;
  double chooseLattice() const;
  double countInTwos(double lattice, double best) const;
  bool fillsLevel(double period, int lags) const;
  static bool fills(const std::vector<float>& correlation, double period, int lags);
  double chooseLevel(double lattice, int lags) const;
  double refinePeriod(double period, int lags) const;
  int trackBeats(double period, int frames);
  double onsetPeakNear(int frame, int frames) const;
  // The straight line through the tracked beats: its slope (the mean period),
  // how far the beats stray from it and how much of the track they span.
  struct BeatFit {
    double period = 0.0;
    double jitter = 1.0;    // root mean square distance from the line, in periods
    double coverage = 0.0;  // beats on the line times the period, over the music's length
  };
  BeatFit fitBeats(double period, int beats, int frames);
  double rivalMargin(double period) const;
  int musicFrames(int frames) const;
  double findFirstBeat(double period, int frames) const;

  int maxFrames_;
  int maxLags_;
  int lags_ = 0;  // lags correlated for the track being estimated
  std::vector<float> scratch_;
  std::vector<float> onset_;   // all bands, local mean removed, rectified
  std::vector<float> pulse_;   // the kick and snare bands alone
  std::vector<float> onsetCorrelation_;
  std::vector<float> pulseCorrelation_;
  std::vector<float> hats_;    // the hi-hat and cymbal bands alone
  std::vector<float> hatCorrelation_;
  // Beat tracking: the best score of a chain of beats ending at each frame, the
  // beat before it in that chain, and the beats found (frames, in order).
  std::vector<float> chainScore_;
  std::vector<int> previousBeat_;
  std::vector<int> beats_;
  // Fitting the line through the beats: each beat's time (frames) and number
  // within its run, where each run starts and its phase.
  std::vector<double> beatTime_;
  std::vector<double> beatNumber_;
  std::vector<int> runStart_;
  std::vector<double> runOffset_;
};

}  // namespace mixotron
