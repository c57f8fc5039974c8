#include "mixer/deck/tempo_estimator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace mixotron {

namespace {

constexpr double kFps = OnsetBands::kFramesPerSecond;
// Half-width of the moving mean taken off each band, in seconds: slow swells of
// loudness are not onsets.
constexpr double kMeanHalfWidthSeconds = 0.2;
// Bands that carry the kick, the bass and the snare's body (below 1.7 kHz).
constexpr int kPulseBands = 3;
// The first of the bands that carry the hi-hats and cymbals (above 1.7 kHz).
constexpr int kHatBand = 3;
// Below this tempo, hi-hats in sixteenths of the beat mark a half-time groove,
// which DJs count at twice the tempo.
constexpr double kHalfTimeBelowBpm = 80.0;
// The tempo a DJ would call a track by when the music leaves the octave open, and
// how quickly that belief falls off, in octaves.
constexpr double kPriorCentreBpm = 120.0;
constexpr double kPriorOctaves = 1.4;
// A level counts as filled by the kick and snare bands when their correlation one
// period away reaches this share of the one two periods away, and this at least.
constexpr double kFilledShare = 0.7;
constexpr double kFilledLeast = 0.25;
// Tempos whose onsets repeat within this share of the best (prior included) are
// a near tie the onsets alone cannot settle: a bass note on every off-beat makes
// three half-beats repeat about as well as two.
constexpr double kNearTie = 0.85;
// How strictly the beat tracker holds to the period (onsets in units of their
// spread, against the squared log ratio of a gap to the period).
constexpr double kTightness = 100.0;
// Beats further than this share of the period from the line through them are
// off it (guesses through a break, a fill).
constexpr double kStrayingShare = 0.04;
// Beats that stray from their line by this share of the period on average (root
// mean square: a twentieth of a beat, 25 ms at 120 BPM) are not steady at all.
constexpr double kUnsteadyJitter = 0.05;
// Tempos within this share of a tempo on the same metrical grid (an octave, a
// third, a triple, three halves, four thirds) are its family, not its rivals.
constexpr double kRelatedShare = 0.04;
// The tempo is sure when the onsets repeat at its period with at least a quarter
// of their strength (their correlation one to four periods away, against none),
// when its family repeats twice as strongly as any other tempo (a margin of one
// half), and when its beats keep one line through at least half of the music.
constexpr double kSurePeriodicity = 0.25;
constexpr double kSureMargin = 0.5;
constexpr double kSureCoverage = 0.5;
// Three halves and two thirds of the tempo are on its grid, but the onsets of
// a kick under an off-beat bass repeat at them about as well: only the low bands
// tell them apart. The tempo is sure of them when its kick and bass repeat at
// least a tenth more strongly than at either (prior included).
constexpr double kSurePulseLead = 0.1;
// Fewer frames than this (about 4 s) are too few to measure a tempo in.
constexpr int kMinFrames = 600;
// Below this mean absolute level the track is silence.
constexpr float kSilentLoudness = 1e-4f;

double bpmOfPeriod(double period) { return 60.0 * kFps / period; }
double periodOfBpm(double bpm) { return 60.0 * kFps / bpm; }

double prior(double bpm) {
  const double octaves = std::log2(bpm / kPriorCentreBpm) / kPriorOctaves;
  return std::exp(-0.5 * octaves * octaves);
}

// Linear interpolation of `values` at a fractional index inside 0..count - 1.
double at(const std::vector<float>& values, double index, int count) {
  if (index < 0.0 || index > count - 1) return 0.0;
  const int i = static_cast<int>(index);
  if (i >= count - 1) return values[count - 1];
  const double f = index - i;
  return values[i] * (1.0 - f) + values[i + 1] * f;
}

}  // namespace

TempoEstimator::TempoEstimator(int maxFrames)
    : maxFrames_(maxFrames),
      maxLags_(static_cast<int>(kLongestLagSeconds * kFps) + 2),
      scratch_(static_cast<size_t>(maxFrames) + 1),
      onset_(static_cast<size_t>(maxFrames)),
      pulse_(static_cast<size_t>(maxFrames)),
      onsetCorrelation_(static_cast<size_t>(maxLags_) + 1),
      pulseCorrelation_(static_cast<size_t>(maxLags_) + 1),
      hats_(static_cast<size_t>(maxFrames)),
      hatCorrelation_(static_cast<size_t>(maxLags_) + 1),
      chainScore_(static_cast<size_t>(maxFrames)),
      previousBeat_(static_cast<size_t>(maxFrames)),
      beats_(static_cast<size_t>(maxFrames)),
      beatTime_(static_cast<size_t>(maxFrames)),
      beatNumber_(static_cast<size_t>(maxFrames)),
      runStart_(static_cast<size_t>(maxFrames) + 1),
      runOffset_(static_cast<size_t>(maxFrames)) {}

TempoEstimator::Estimate TempoEstimator::estimate(const OnsetBands& onsets) {
  Estimate result;
  const int frames = std::min(onsets.frameCount(), maxFrames_);
  if (frames < kMinFrames || onsets.loudness() < kSilentLoudness) return result;
  prepareSignals(onsets, frames);
  const int lags = std::min(maxLags_, frames / 2);
  lags_ = lags;
  correlate(onset_, onsetCorrelation_, frames, lags);
  correlate(pulse_, pulseCorrelation_, frames, lags);
  correlate(hats_, hatCorrelation_, frames, lags);
  if (!(onsetCorrelation_[0] > 0.0f)) return result;

  const double lattice = chooseLattice();
  if (lattice <= 0.0) return result;
  const double level = chooseLevel(lattice, lags);
  double period = refinePeriod(level, lags);
  const int beats = trackBeats(period, frames);
  const BeatFit fit = fitBeats(period, beats, frames);
  period = fit.period;
  result.found = true;
  result.bpm = bpmOfPeriod(period);
  result.firstBeatFrame = findFirstBeat(period, frames);
  // Each measure is 1 when it says nothing against the tempo; their product is
  // the confidence, so one measure in doubt is enough to lower it.
  result.periodicity = std::clamp(combSalience(period) / kSurePeriodicity, 0.0, 1.0);
  result.margin = std::min(std::clamp(rivalMargin(period) / kSureMargin, 0.0, 1.0),
                           std::clamp(pulseLead(period) / kSurePulseLead, 0.0, 1.0));
  result.steadiness = std::clamp(1.0 - fit.jitter / kUnsteadyJitter, 0.0, 1.0);
  result.coverage = std::clamp(fit.coverage / kSureCoverage, 0.0, 1.0);
  result.confidence =
      result.periodicity * result.margin * result.steadiness * result.coverage;
  return result;
}

void TempoEstimator::prepareSignals(const OnsetBands& onsets, int frames) {
  const int halfWidth = static_cast<int>(kMeanHalfWidthSeconds * kFps);
  std::fill(onset_.begin(), onset_.begin() + frames, 0.0f);
  std::fill(pulse_.begin(), pulse_.begin() + frames, 0.0f);
  std::fill(hats_.begin(), hats_.begin() + frames, 0.0f);
  for (int b = 0; b < OnsetBands::kBands; ++b) {
    const float* values = onsets.band(b);
    // Running sums for the moving mean.
    scratch_[0] = 0.0f;
    double running = 0.0;
    for (int i = 0; i < frames; ++i) {
      running += values[i];
      scratch_[static_cast<size_t>(i) + 1] = static_cast<float>(running);
    }
    double total = 0.0;
    for (int i = 0; i < frames; ++i) {
      const int from = std::max(0, i - halfWidth);
      const int to = std::min(frames, i + halfWidth + 1);
      const double mean = (static_cast<double>(scratch_[to]) - scratch_[from]) / (to - from);
      total += std::max(0.0, values[i] - mean);
    }
    if (!(total > 1e-6)) continue;  // a silent band says nothing
    const double scale = frames / total;
    for (int i = 0; i < frames; ++i) {
      const int from = std::max(0, i - halfWidth);
      const int to = std::min(frames, i + halfWidth + 1);
      const double mean = (static_cast<double>(scratch_[to]) - scratch_[from]) / (to - from);
      const float rise = static_cast<float>(std::max(0.0, values[i] - mean) * scale);
      onset_[i] += rise;
      if (b < kPulseBands) pulse_[i] += rise;
      if (b >= kHatBand) hats_[i] += rise;
    }
  }
}

void TempoEstimator::correlate(const std::vector<float>& signal, std::vector<float>& out,
                               int frames, int lags) {
  double mean = 0.0;
  for (int i = 0; i < frames; ++i) mean += signal[i];
  mean /= frames;
  float* centred = scratch_.data();
  // An onset's rise lands on one frame or the next depending on where it falls
  // between them; spread over its neighbours (1/4, 1/2, 1/4), the correlation
  // reads alike at every multiple of a period that is no whole number of frames.
  for (int i = 0; i < frames; ++i) {
    const double left = signal[std::max(0, i - 1)];
    const double right = signal[std::min(frames - 1, i + 1)];
    centred[i] = static_cast<float>(0.25 * left + 0.5 * signal[i] + 0.25 * right - mean);
  }
  for (int lag = 0; lag <= lags; ++lag) {
    float sum = 0.0f;
    const int count = frames - lag;
    for (int i = 0; i < count; ++i) sum += centred[i] * centred[i + lag];
    out[lag] = sum / static_cast<float>(count);
  }
  const float zero = out[0];
  if (zero > 0.0f) {
    for (int lag = 0; lag <= lags; ++lag) out[lag] /= zero;
  }
}

double TempoEstimator::combSalience(double period) const {
  return comb(onsetCorrelation_, period);
}

double TempoEstimator::comb(const std::vector<float>& correlation, double period) const {
  // Only the lags correlated for this track: those beyond hold an earlier one's.
  const int lags = lags_;
  double sum = 0.0;
  int count = 0;
  for (int k = 1; k <= 4 && k * period < lags; ++k) {
    sum += at(correlation, k * period, lags + 1);
    ++count;
  }
  return count > 0 ? sum / count : 0.0;
}

double TempoEstimator::chooseLattice() const {
  double best = -1.0;
  double bestPeriod = 0.0;
  const double shortest = periodOfBpm(kMaxBpm);
  const double longest = periodOfBpm(kMinBpm);
  for (double period = shortest; period <= longest; period += 0.25) {
    const double score = combSalience(period) * prior(bpmOfPeriod(period));
    if (score > best) {
      best = score;
      bestPeriod = period;
    }
  }
  if (!(best > 0.0)) return 0.0;
  return countInTwos(bestPeriod, best);
}

// A lattice of three steps that two of its steps nearly tie with (`best` the
// best score) is a steady pulse that groups in twos as well as in threes. Dance
// and most popular music count it in twos; threes (a waltz, a shuffle) lead
// clearly where they are.
double TempoEstimator::countInTwos(double lattice, double best) const {
  const double twoSteps = 2.0 * lattice / 3.0;
  if (twoSteps < periodOfBpm(kMaxBpm)) return lattice;
  const auto [twos, period] = bestNear(onsetCorrelation_, twoSteps);
  return twos >= kNearTie * best ? period : lattice;
}

// Whether the kick and snare bands strike at every period: their correlation one
// period away is near the one two periods away, and clearly there. A rock beat
// (kick on one and three, snare on two and four) fills its beat but not its
// eighths; a half-time groove fills only every other beat.
bool TempoEstimator::fillsLevel(double period, int lags) const {
  return fills(pulseCorrelation_, period, lags);
}

bool TempoEstimator::fills(const std::vector<float>& correlation, double period, int lags) {
  const int count = lags + 1;
  if (2.0 * period > lags) return false;
  const double once = at(correlation, period, count);
  const double twice = at(correlation, 2.0 * period, count);
  return once >= kFilledShare * twice && once >= kFilledLeast;
}

double TempoEstimator::chooseLevel(double lattice, int lags) const {
  // The lattice may be the eighths of a beat that the kick and snare leave
  // empty: then the beat is twice as long, if that is filled.
  double level = lattice;
  const double slower = 2.0 * lattice;
  if (!fillsLevel(level, lags) && bpmOfPeriod(slower) >= kMinBpm && fillsLevel(slower, lags)) {
    level = slower;
  }
  // The beat is the fastest level that the kick and snare fill.
  while (bpmOfPeriod(level / 2.0) <= kMaxBpm && fillsLevel(level / 2.0, lags)) level /= 2.0;
  // A slow beat with hi-hats in its sixteenths is a half-time groove.
  if (bpmOfPeriod(level) < kHalfTimeBelowBpm && fills(hatCorrelation_, level / 4.0, lags)) {
    level /= 2.0;
  }
  return level;
}

double TempoEstimator::refinePeriod(double period, int lags) const {
  // The k-th correlation peak lies near k periods. Walking out from k = 1, each
  // peak is looked for where the peaks so far put it, within a tenth of a beat
  // (never reaching the peaks of eighths or sixteenths beside it); fitted
  // through the origin, the peaks many beats away fix the period to a small
  // fraction of a frame.
  const int reach = std::max(2, static_cast<int>(0.1 * period));
  double weighted = 0.0;
  double norm = 0.0;
  for (int k = 1; k * period + reach < lags - 1; ++k) {
    const int centre = static_cast<int>(std::lround(k * period));
    int peak = -1;
    float peakValue = 0.0f;
    for (int lag = std::max(1, centre - reach); lag <= centre + reach; ++lag) {
      if (onsetCorrelation_[lag] > peakValue) {
        peakValue = onsetCorrelation_[lag];
        peak = lag;
      }
    }
    if (peak <= 0 || peak == centre - reach || peak == centre + reach) continue;
    const double left = onsetCorrelation_[peak - 1];
    const double right = onsetCorrelation_[peak + 1];
    const double curve = left - 2.0 * peakValue + right;
    const double offset = curve < 0.0 ? 0.5 * (left - right) / curve : 0.0;
    const double where = peak + std::clamp(offset, -0.5, 0.5);
    const double weight = peakValue;
    weighted += weight * where * k;
    norm += weight * k * k;
    period = weighted / norm;
  }
  return period;
}

int TempoEstimator::trackBeats(double period, int frames) {
  // Dynamic programming over the onsets: a chain of beats scores the onset
  // strength at each of its beats, less a penalty for every gap that strays
  // from the period (squared log ratio). The best chain ending near the end of
  // the track is followed back.
  double mean = 0.0;
  double square = 0.0;
  for (int i = 0; i < frames; ++i) {
    mean += onset_[i];
    square += static_cast<double>(onset_[i]) * onset_[i];
  }
  mean /= frames;
  const double spread = std::sqrt(std::max(square / frames - mean * mean, 1e-12));
  const int shortest = std::max(1, static_cast<int>(period / 2.0));
  const int longest = static_cast<int>(2.0 * period);
  for (int t = 0; t < frames; ++t) {
    const double strength = onset_[t] / spread;
    double best = 0.0;
    int from = -1;
    for (int gap = shortest; gap <= longest && gap <= t; ++gap) {
      const double stray = std::log(gap / period);
      const double score = chainScore_[t - gap] - kTightness * stray * stray;
      if (from < 0 || score > best) {
        best = score;
        from = t - gap;
      }
    }
    chainScore_[t] = static_cast<float>(strength + (from >= 0 ? std::max(best, 0.0) : 0.0));
    previousBeat_[t] = from >= 0 && best > 0.0 ? from : -1;
  }
  int last = std::max(0, frames - static_cast<int>(period));
  for (int t = last; t < frames; ++t) {
    if (chainScore_[t] > chainScore_[last]) last = t;
  }
  int count = 0;
  for (int t = last; t >= 0; t = previousBeat_[t]) beats_[count++] = t;
  std::reverse(beats_.begin(), beats_.begin() + count);
  return count;
}

double TempoEstimator::onsetPeakNear(int frame, int frames) const {
  // The tracker may settle anywhere on the few frames an onset spans; the peak,
  // to a fraction of a frame, is where the beat is.
  constexpr int kReach = 3;
  int peak = frame;
  for (int i = std::max(1, frame - kReach); i <= std::min(frames - 2, frame + kReach); ++i) {
    if (onset_[i] > onset_[peak]) peak = i;
  }
  if (peak < 1 || peak > frames - 2) return peak;
  const double left = onset_[peak - 1];
  const double middle = onset_[peak];
  const double right = onset_[peak + 1];
  const double curve = left - 2.0 * middle + right;
  return curve < 0.0 ? peak + std::clamp(0.5 * (left - right) / curve, -0.5, 0.5) : peak;
}

TempoEstimator::BeatFit TempoEstimator::fitBeats(double period, int beats, int frames) {
  // The tracked beats fall into runs: within a run the gaps are whole periods
  // (a beat the tracker skipped in a break still counts), and a gap that is not
  // (the tracker moving to the off-beats for a while) starts a new run. All runs
  // share one period, each has its own phase: the slope fitted through all of
  // them is the mean period, which a drummer's drift does not lose and a moment
  // on the off-beats does not bend. Later passes leave out the beats the line
  // before put far off it (the tracker guessing through silence, a fill).
  constexpr int kFewestBeats = 8;
  constexpr int kShortestRun = 4;
  // A gap may differ from a whole number of periods by a tenth of a period: more
  // than a drummer pushes or drags one beat, far less than the way to the
  // off-beat, which a tracker drifting across takes in a few uneven steps.
  constexpr double kWholeGap = 0.1;
  BeatFit fit;
  fit.period = period;
  if (beats < kFewestBeats) return fit;
  for (int i = 0; i < beats; ++i) beatTime_[i] = onsetPeakNear(beats_[i], frames);
  // Number the beats within their runs, and mark where each run starts.
  int runs = 0;
  double number = 0.0;
  for (int i = 0; i < beats; ++i) {
    const double gap = i > 0 ? (beatTime_[i] - beatTime_[i - 1]) / period : 0.0;
    const double whole = std::round(gap);
    if (i == 0 || whole < 1.0 || std::fabs(gap - whole) > kWholeGap) {
      runStart_[runs++] = i;
      number = 0.0;
    } else {
      number += whole;
    }
    beatNumber_[i] = number;
  }
  runStart_[runs] = beats;

  const double straying = std::max(2.0, kStrayingShare * period);
  double slope = period;
  bool judged = false;  // the first pass takes every beat
  const auto onLine = [&](int run, int i) {
    return !judged ||
           std::fabs(beatTime_[i] - (runOffset_[run] + beatNumber_[i] * slope)) <= straying;
  };
  constexpr int kPasses = 3;
  for (int pass = 0; pass < kPasses; ++pass) {
    // The slope: pooled over the runs, each about its own means.
    double across = 0.0;
    double spread = 0.0;
    for (int r = 0; r < runs; ++r) {
      double count = 0.0, sumN = 0.0, sumT = 0.0, sumNN = 0.0, sumNT = 0.0;
      for (int i = runStart_[r]; i < runStart_[r + 1]; ++i) {
        if (!onLine(r, i)) continue;
        count += 1.0;
        sumN += beatNumber_[i];
        sumT += beatTime_[i];
        sumNN += beatNumber_[i] * beatNumber_[i];
        sumNT += beatNumber_[i] * beatTime_[i];
      }
      if (count < kShortestRun) continue;
      across += sumNT - sumN * sumT / count;
      spread += sumNN - sumN * sumN / count;
    }
    if (!(spread > 0.0)) return fit;
    const double fitted = across / spread;
    // Each run's phase for that slope, from the same beats; a run left with too
    // few beats has none, and none of its beats is on the line from then on.
    for (int r = 0; r < runs; ++r) {
      double count = 0.0, sumN = 0.0, sumT = 0.0;
      for (int i = runStart_[r]; i < runStart_[r + 1]; ++i) {
        if (!onLine(r, i)) continue;
        count += 1.0;
        sumN += beatNumber_[i];
        sumT += beatTime_[i];
      }
      runOffset_[r] = count >= kShortestRun ? (sumT - fitted * sumN) / count
                                            : std::numeric_limits<double>::infinity();
    }
    slope = fitted;
    judged = true;
  }
  double kept = 0.0;
  double squares = 0.0;
  for (int r = 0; r < runs; ++r) {
    for (int i = runStart_[r]; i < runStart_[r + 1]; ++i) {
      if (!onLine(r, i)) continue;
      const double off = beatTime_[i] - (runOffset_[r] + beatNumber_[i] * slope);
      kept += 1.0;
      squares += off * off;
    }
  }
  // A slope far from the period means the tracker lost the beat: keep the period,
  // and trust it little.
  if (!(std::fabs(slope / period - 1.0) < 0.03) || kept < kFewestBeats) return fit;
  fit.period = slope;
  fit.jitter = std::sqrt(squares / kept) / slope;
  fit.coverage = kept * slope / musicFrames(frames);
  return fit;
}

double TempoEstimator::findFirstBeat(double period, int frames) const {
  double mean = 0.0;
  for (int i = 0; i < frames; ++i) mean += onset_[i];
  mean /= frames;
  int start = 0;
  while (start < frames && onset_[start] < 2.0 * mean) ++start;
  if (start >= frames) return 0.0;
  // The phase that puts the most strength of the kick and snare bands on the
  // next sixteen beats: the beats are where those strike. Hi-hats, often loudest
  // on the off-beats (an open hat over an off-beat bass note), would pull the
  // phase there. All bands count when the low ones are silent.
  double low = 0.0;
  for (int i = 0; i < frames; ++i) low += pulse_[i];
  const std::vector<float>& marks = low > 0.0 ? pulse_ : onset_;
  constexpr int kBeats = 16;
  double bestScore = -1.0;
  double bestPhase = 0.0;
  for (double phase = 0.0; phase < period; phase += 0.25) {
    double score = 0.0;
    for (int k = 0; k < kBeats; ++k) score += at(marks, start + phase + k * period, frames);
    if (score > bestScore) {
      bestScore = score;
      bestPhase = phase;
    }
  }
  double first = start + bestPhase;
  // A beat just before the first strong onset is still the first beat.
  if (first - period >= start - 3.0) first -= period;
  return std::max(0.0, first);
}

// The frames from the first to the last clear onset: the music, without the
// silence or fade around it.
int TempoEstimator::musicFrames(int frames) const {
  double mean = 0.0;
  for (int i = 0; i < frames; ++i) mean += onset_[i];
  mean /= frames;
  int first = 0;
  while (first < frames - 1 && onset_[first] < 2.0 * mean) ++first;
  int last = frames - 1;
  while (last > first && onset_[last] < 2.0 * mean) --last;
  return std::max(1, last - first + 1);
}

// The best comb score (prior included) within half the related share of
// `period`, and where it is.
std::pair<double, double> TempoEstimator::bestNear(const std::vector<float>& correlation,
                                                   double period) const {
  double best = 0.0;
  double where = period;
  const double from = std::max(periodOfBpm(kMaxBpm), period * (1.0 - kRelatedShare / 2.0));
  const double to = std::min(periodOfBpm(kMinBpm), period * (1.0 + kRelatedShare / 2.0));
  for (double other = from; other <= to; other += 0.25) {
    const double score = comb(correlation, other) * prior(bpmOfPeriod(other));
    if (score > best) {
      best = score;
      where = other;
    }
  }
  return {best, where};
}

// How far the kick and bass repeat more strongly at the tempo than at three
// halves or two thirds of it, prior included: 1 when nothing repeats there,
// 0 or less when one of those repeats as strongly.
double TempoEstimator::pulseLead(double period) const {
  const double own = comb(pulseCorrelation_, period) * prior(bpmOfPeriod(period));
  if (!(own > 0.0)) return 0.0;
  double rival = 0.0;
  for (const double ratio : {1.5, 2.0 / 3.0}) {
    rival = std::max(rival, bestNear(pulseCorrelation_, period * ratio).first);
  }
  return 1.0 - rival / own;
}

// How far the tempo's family (the tempos on its metrical grid) leads the best
// tempo outside it on the comb of the onsets' correlation, prior included: 1 when
// nothing else repeats, 0 when another tempo repeats as well. Quantised music
// repeats at every step of its grid, so the grid's tempos are no rivals.
double TempoEstimator::rivalMargin(double period) const {
  constexpr std::array<double, 11> kFamily = {1.0,  2.0, 0.5,       3.0,       1.0 / 3.0, 4.0,
                                              0.25, 1.5, 2.0 / 3.0, 4.0 / 3.0, 0.75};
  const auto related = [&](double other) {
    for (const double ratio : kFamily) {
      if (std::fabs(other / (period * ratio) - 1.0) < kRelatedShare) return true;
    }
    return false;
  };
  double own = 0.0;
  double rival = 0.0;
  const double shortest = periodOfBpm(kMaxBpm);
  const double longest = periodOfBpm(kMinBpm);
  for (double other = shortest; other <= longest; other += 0.25) {
    const double score = combSalience(other) * prior(bpmOfPeriod(other));
    if (related(other)) {
      own = std::max(own, score);
    } else {
      rival = std::max(rival, score);
    }
  }
  if (!(own > 0.0)) return 0.0;
  return std::clamp(1.0 - std::max(rival, 0.0) / own, 0.0, 1.0);
}

}  // namespace mixotron
