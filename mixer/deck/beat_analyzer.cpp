#include "mixer/deck/beat_analyzer.h"

#include "mixer/deck/analysed_tempo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "mixer/deck/beat_vector_kernels.h"

namespace mixotron {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr int kEnvelopeMask = BeatAnalyzer::kEnvelopeSize - 1;
static_assert((BeatAnalyzer::kEnvelopeSize & kEnvelopeMask) == 0, "the ring wraps by masking");

// Filter constants, as double values (2 pi and 20 pi rounded to double). The
// filters are evaluated in extended precision and every conversion to an integer
// truncates toward zero, so the coefficients are the same on every build.
constexpr double kTwoPi = 6.283185307179586;
constexpr double kTwentyPi = 62.83185307179586;
constexpr double kKernelRateOffset = 2.65;

// The optimized detector's onset lags the newest envelope value by the length of
// its longest kernel; the standard one by the whole chirp.
constexpr int kOptimizedDelay = 113;

// Lags at or beyond this are too close to the window length to mean a tempo.
constexpr int kNoTempoLag = 1795;
// Lags at or below this are faster than any tempo the mixer deals with.
constexpr int kTooFastLag = 456;
// A lag this long or longer is taken as two beats...
constexpr int kTwoBeatLag = 900;
// ...from here on always, and from kThreeBeatLag on possibly three.
constexpr int kSureTwoBeatLag = 1090;
constexpr int kThreeBeatLag = 1350;
// The neighbourhood searched around a half, third or one-and-a-half lag.
constexpr int kNearLags = 2;

// Tempos closer than this count as the same one.
constexpr double kSameTempo = 2.0;

// The optimized detector reconsiders its filter every period; a choice is forced
// once the counter passes kKernelForcedAfter without a qualifying response.
constexpr int kKernelPeriod = 1024;
constexpr int kKernelForcedAfter = 4096;

constexpr int32_t kUserFixedConfidence = TrackInfo::kUserFixedConfidence;

int wrap(int index) { return index & kEnvelopeMask; }

bool isTempo(float bpm) { return bpm >= 1.0f && bpm <= 999.0f; }

bool sameTempo(float a, float b) {
  // The difference of two floats is exact in double.
  return std::fabs(static_cast<double>(a) - static_cast<double>(b)) < kSameTempo;
}

// Tempo of a lag of `lag` envelope entries that spans `beats` beats.
float tempoOfLag(int beats, int lag) {
  return static_cast<float>(static_cast<double>(beats * BeatAnalyzer::kEntriesPerMinute) / lag);
}

// Dot product of two runs of 16-bit values. The sums stay far inside 32 bits: no
// envelope value exceeds 576 in magnitude, no coefficient reaches 1000 and no run
// is longer than 152 values. The plain loop vectorises.
int32_t dot(const int16_t* a, const int16_t* b, int count) {
  int32_t sum = 0;
  for (int i = 0; i < count; ++i) sum += static_cast<int32_t>(a[i]) * static_cast<int32_t>(b[i]);
  return sum;
}

// The products of a block's values with their partners are kept in two parts:
// the values that leave the window together with the next block's first ones
// (the head) and the rest (the tail). The window is not a whole number of blocks
// long, so the values leaving it at a block are the tail of the block
// kProductRows blocks back and the head of the one after it.
static_assert(BeatAnalyzer::kCorrelationWindow ==
                  (BeatAnalyzer::kProductRows - 1) * BeatAnalyzer::kEnvelopesPerBlock +
                      (BeatAnalyzer::kEnvelopesPerBlock - beat_vectors::kHeadValues),
              "the window ends inside the block after the oldest stored row");

}  // namespace

BeatAnalyzer::BeatAnalyzer(const BeatAnalyzerOwner& owner)
    : owner_(owner),
      products_(std::make_unique<int32_t[]>(size_t{2} * kProductRows * kCorrelationCount)) {
  reset();
  buildChirpKernel();
  buildKernelBank();
}

void BeatAnalyzer::buildChirpKernel() {
  // A falling sweep like a bass drum's: from 10/50 to 10/199 of a cycle per
  // envelope value (about 245 Hz down to 62 Hz).
  for (int i = 0; i < kChirpLength; ++i) {
    const long double phase =
        static_cast<long double>(kTwentyPi) * std::log(static_cast<long double>(i + 50));
    chirpKernel_[i] = static_cast<int16_t>(static_cast<int>(256.0L * std::sin(phase)));
  }
}

void BeatAnalyzer::buildKernelBank() {
  // Sweeps from a quarter to a twelfth of a cycle per envelope value (about 306 Hz
  // to 102 Hz) of different durations, scaled so that all have the same energy.
  for (int k = 0; k < kKernelCount; ++k) {
    const float rate = static_cast<float>(
        std::exp(static_cast<long double>(k) / 8.0L - static_cast<long double>(kKernelRateOffset)));
    const long double b = rate;
    const int length = std::min(static_cast<int>(8.0L / b), kKernelCapacity);
    const long double rootLength = std::sqrt(static_cast<long double>(length));
    kernelLength_[k] = length;
    for (int j = 0; j < length; ++j) {
      const long double phase =
          static_cast<long double>(kTwoPi) / b * std::log(1.0L + b * j / 4.0L);
      kernelBank_[k][j] =
          static_cast<int16_t>(static_cast<int>(4096.0L * std::sin(phase) / rootLength));
    }
  }
}

void BeatAnalyzer::clearHistory() {
  std::fill(std::begin(envelope_), std::end(envelope_), int16_t{0});
  std::fill(std::begin(correlation_), std::end(correlation_), 0);
  std::fill_n(products_.get(), size_t{2} * kProductRows * kCorrelationCount, 0);
  for (auto& strength : onset_) strength.store(0, kRelaxed);
}

void BeatAnalyzer::reset() {
  clearHistory();
  const float bpm = trackInfo_.bpm.load(kRelaxed);
  // The estimate and the run start from the tempo known so far; the first block's
  // estimate replaces localBpm at once.
  localBpm_.store(bpm, kRelaxed);
  std::fill(std::begin(candidates_), std::end(candidates_), Candidate{});
  runCount_ = 1;
  runSum_ = bpm;
}

void BeatAnalyzer::feed(const int16_t* block) {
  const int blockStart = envelopePos_;
  for (int group = 0; group < kEnvelopesPerBlock; ++group) {
    const int16_t value = envelopeValue(block + group * kSamplesPerEnvelope);
    storeEnvelope(value);
    if (owner_.optimizedBeatDetection()) {
      optimizedOnset();
    } else {
      standardOnset();
    }
    envelopePos_ = wrap(envelopePos_ + 1);
  }
  updateCorrelation(blockStart);
  estimateTempo();
}

int16_t BeatAnalyzer::envelopeValue(const int16_t* samples) {
  int32_t sum = 0;
  for (int i = 0; i < kSamplesPerEnvelope; ++i) sum += samples[i];
  // At most 72 * 32768 / 4096 = 576 in magnitude. Division truncates toward zero.
  return static_cast<int16_t>(sum / 4096);
}

void BeatAnalyzer::updateCorrelation(int blockStart) {
  // The 32 values just stored are x[blockStart + g]. Each of them slides every sum
  // one value on: its product with the value L before it comes in, and the product
  // of the value that left the 1784-value window, y = x[p - 1784], with its partner
  // goes out. Nothing reads the sums between two values, and no value involved is
  // overwritten within a block, so the 32 updates are summed here at the end of
  // the block: the same integers, but dot products of 32 that vectorise.
  //
  // The products that go out are those computed when their values came in,
  // stored by rows of one block: neither the values nor their partners have
  // changed since (a partner is overwritten only 4096 values after it was stored,
  // long after its value has left the window, and clearHistory zeroes the stored
  // products with the values). So each product is computed once, not twice.
  // Row productRow_ holds the tail of the block whose tail leaves now (and
  // receives this block's head and tail); the next row holds the head that leaves.
  //
  // Nothing overflows: every sum is exactly the sum of the products inside the
  // window (all are zero after clearHistory and nothing else touches them), at
  // most 1784 * 576 * 576 < 2^30 in magnitude, and one block's change is at most
  // 64 * 576 * 576. So int32 arithmetic throughout is exact and defined.
  static_assert(int64_t{kCorrelationWindow} * 576 * 576 < std::numeric_limits<int32_t>::max());
  const int row = productRow_;
  const int nextRow = (row + 1) % kProductRows;
  int32_t* heads = products_.get();
  int32_t* tails = heads + size_t{kProductRows} * kCorrelationCount;
  beat_vectors::slideCorrelation(correlation_, heads + row * kCorrelationCount,
                                 tails + row * kCorrelationCount,
                                 heads + nextRow * kCorrelationCount, envelope_ + blockStart,
                                 envelope_ + wrap(blockStart - kMaxLag));
  productRow_ = nextRow;
}

void BeatAnalyzer::storeEnvelope(int16_t value) {
  envelope_[envelopePos_] = value;
  envelope_[envelopePos_ + kEnvelopeSize] = value;
}

void BeatAnalyzer::standardOnset() {
  // The chirp runs backwards over the last 150 values, newest one included. Its
  // zeros beyond them add nothing and let the loop run whole vectors; the mirror
  // keeps the read in bounds.
  static_assert(kChirpCapacity % 8 == 0 && kChirpCapacity >= kChirpLength);
  const int p = envelopePos_;
  const int32_t sum =
      dot(envelope_ + wrap(p - (kChirpLength - 1)), chirpKernel_, kChirpCapacity);
  noteOnset(wrap(p - kChirpLength), std::abs(sum));
}

void BeatAnalyzer::optimizedOnset() {
  const int q = wrap(envelopePos_ - kOptimizedDelay);
  const int16_t* values = envelope_ + q;
  // Kernels are zero beyond their length: running them over a length rounded up
  // changes no sum and lets the loops run whole vectors. The mirror keeps the
  // read in bounds.
  int32_t responses[kKernelCount];
  beat_vectors::kernelResponses(values, kernelBank_, kernelLength_, responses);
  int32_t selected = 0;
  for (int k = 0; k < kKernelCount; ++k) {
    const int32_t response = std::abs(responses[k]);
    if (response > bestResponse_) {
      bestResponse_ = response;
      bestKernel_ = k;
    }
    if (k == selectedKernel_) selected = response;
  }
  noteOnset(q, selected);
  chooseKernel();
}

void BeatAnalyzer::noteOnset(int index, int32_t strength) {
  onset_[index].store(strength, kRelaxed);
  const int32_t peakMax = std::max(trackInfo_.peakMax.load(kRelaxed), strength);
  trackInfo_.peakMax.store(peakMax, kRelaxed);
  const float position = owner_.blockPosition(index / kEnvelopesPerBlock);
  updateStartPoint(position, strength, peakMax);
  updateEndPoint(position, strength, peakMax);
}

// The peaks may come from a cache record of any size, hence the 64-bit
// comparisons.

void BeatAnalyzer::updateStartPoint(float position, int32_t strength, int32_t peakMax) {
  // The start is the earliest onset above two thirds of the strongest seen; a
  // stored start that has become weaker than that gives way to any qualifying one.
  // Position 0 is taken for "not known", so it never becomes the start.
  if (!(position > 0.0f)) return;
  if (3 * int64_t{strength} <= 2 * int64_t{peakMax}) return;
  // The whole-track analysis put its first beat there: it stays, to the frame.
  if (isAnalysedConfidence(trackInfo_.bpmConfidence.load(kRelaxed))) return;
  const bool storedIsWeak = 3 * int64_t{trackInfo_.startPeak.load(kRelaxed)} < 2 * int64_t{peakMax};
  if (storedIsWeak || position < trackInfo_.startPoint.load(kRelaxed)) {
    trackInfo_.startPeak.store(strength, kRelaxed);
    trackInfo_.startPoint.store(position, kRelaxed);
  }
}

void BeatAnalyzer::updateEndPoint(float position, int32_t strength, int32_t peakMax) {
  // The end is the latest onset above half the strongest seen.
  if (!(position < 1.0f)) return;
  if (2 * int64_t{strength} <= int64_t{peakMax}) return;
  const bool storedIsWeak = 2 * int64_t{trackInfo_.endPeak.load(kRelaxed)} < int64_t{peakMax};
  if (storedIsWeak || position > trackInfo_.endPoint.load(kRelaxed)) {
    trackInfo_.endPeak.store(strength, kRelaxed);
    trackInfo_.endPoint.store(position, kRelaxed);
  }
}

void BeatAnalyzer::chooseKernel() {
  // Once a period, take the filter that answered best if it reached half the
  // strongest onset; after four periods without that, take it anyway.
  const int count = kernelCounter_;
  kernelCounter_ = count + 1;
  if (count % kKernelPeriod != 0) return;
  const bool qualifies = 2 * int64_t{bestResponse_} >= int64_t{trackInfo_.peakMax.load(kRelaxed)};
  if (qualifies || kernelCounter_ > kKernelForcedAfter) {
    selectedKernel_ = bestKernel_;
    kernelCounter_ = 1;
  }
  bestResponse_ = 0;
}

void BeatAnalyzer::estimateTempo() {
  const LagPeak peak = strongestLag();
  const float candidate = candidateForLag(peak.lag, peak.sum);
  lastCandidate_ = candidate;
  recordCandidate(candidate, peak.sum / 256 + 1);
  updateLocalTempo();
}

BeatAnalyzer::LagPeak BeatAnalyzer::strongestLag() const {
  // The first of equal sums wins: the longest lag. With no sum above zero, the
  // longest lag with a sum of zero. The largest sum is found first (a loop that
  // vectorises), then its first lag.
  const int32_t bestSum = beat_vectors::largestOf(correlation_, 0);
  if (bestSum <= 0) return {kMaxLag, 0};
  const int best = static_cast<int>(
      std::find(std::begin(correlation_), std::end(correlation_), bestSum) -
      std::begin(correlation_));
  return {kMaxLag - best, bestSum};
}

float BeatAnalyzer::candidateForLag(int lag, int32_t sum) const {
  if (lag >= kNoTempoLag) return kNoTempo;
  if (lag <= kTooFastLag) return 0.0f;
  if (lag < kTwoBeatLag) return tempoOfLag(1, lag);
  if (lag < kSureTwoBeatLag) {
    // A slow single beat, unless the half and one-and-a-half lags together say
    // that it is two beats with one in between.
    const int64_t half = strongestNear(lag / 2);
    const int64_t oneAndHalf = strongestNear(3 * lag / 2);
    return half + oneAndHalf > sum ? tempoOfLag(2, lag) : tempoOfLag(1, lag);
  }
  if (lag < kThreeBeatLag) return tempoOfLag(2, lag);
  // Two beats, unless the third correlates more strongly than the half.
  const int64_t half = strongestNear(lag / 2);
  const int64_t third = strongestNear(lag / 3);
  return third > half ? tempoOfLag(3, lag) : tempoOfLag(2, lag);
}

int64_t BeatAnalyzer::strongestNear(int lag) const {
  const int from = std::max(lag - kNearLags, kMinLag);
  const int to = std::min(lag + kNearLags, kMaxLag);
  int64_t strongest = 0;
  for (int near = from; near <= to; ++near) {
    strongest = std::max(strongest, std::abs(int64_t{correlation_[kMaxLag - near]}));
  }
  return strongest;
}

void BeatAnalyzer::recordCandidate(float tempo, int32_t weight) {
  candidates_[candidatePos_] = {tempo, weight};
  candidatePos_ = (candidatePos_ + 1) % kCandidateCount;
}

void BeatAnalyzer::updateLocalTempo() {
  const float mode = modeTempo();
  if (!isTempo(mode)) {
    localBpm_.store(mode, kRelaxed);
    return;
  }
  // Folded before the run follows it, so a run is one of tempos as shown.
  const float local = owner_.tempoRange().fold(meanTempoNear(mode));
  localBpm_.store(local, kRelaxed);
  if (owner_.isDecoding()) followRun(local);
}

float BeatAnalyzer::modeTempo() const {
  // Each slot counts itself and the later slots close to it (see sameTempo: the
  // tempos are floats widened to double, so their differences are exact); the
  // highest count wins and a later slot wins a tie.
  double tempos[kCandidateCount];
  int64_t weights[kCandidateCount];
  for (int i = 0; i < kCandidateCount; ++i) {
    tempos[i] = candidates_[i].tempo;
    weights[i] = candidates_[i].weight;
  }
  int64_t scores[kCandidateCount];
  beat_vectors::laterCloseWeights(tempos, weights, kSameTempo, scores);
  int64_t bestScore = -1;
  float mode = 0.0f;
  for (int i = 0; i < kCandidateCount; ++i) {
    if (scores[i] >= bestScore) {
      bestScore = scores[i];
      mode = candidates_[i].tempo;
    }
  }
  return mode;
}

float BeatAnalyzer::meanTempoNear(float mode) const {
  double weightedSum = 0.0;
  int64_t weights = 0;
  for (const Candidate& candidate : candidates_) {
    if (!sameTempo(candidate.tempo, mode)) continue;
    weightedSum += static_cast<double>(candidate.weight) * candidate.tempo;
    weights += candidate.weight;
  }
  // The mode's own slot always weighs at least 1; the guard only keeps a
  // division by zero out of reach.
  return weights > 0 ? static_cast<float>(weightedSum / static_cast<double>(weights)) : mode;
}

void BeatAnalyzer::followRun(float local) {
  // The track's tempo is the mean of the longest run of consistent local tempos
  // seen so far; the run's length is its confidence.
  const double runMean = static_cast<double>(runSum_) / runCount_;
  if (std::fabs(local - runMean) < kSameTempo) {
    runSum_ += local;
    ++runCount_;
  } else {
    runSum_ = local;
    runCount_ = 1;
  }
  // The user-interface thread may lock the tempo at any moment. The confidence is
  // claimed with a compare-and-swap, so a lock that came before it stands; one that
  // comes between the claim and the store of the tempo is put back right after.
  int32_t confidence = trackInfo_.bpmConfidence.load();
  if (confidence == kUserFixedConfidence || runCount_ < confidence) return;
  if (!trackInfo_.bpmConfidence.compare_exchange_strong(confidence, runCount_)) return;
  trackInfo_.bpm.store(static_cast<float>(static_cast<double>(runSum_) / runCount_));
  if (trackInfo_.bpmConfidence.load() == kUserFixedConfidence) {
    trackInfo_.bpm.store(lockedBpm_.load());
  }
}

float BeatAnalyzer::effectiveBpm(int pitch) const {
  const float bpm = trackInfo_.bpm.load(kRelaxed);
  if (!isTempo(bpm)) return bpm;
  return static_cast<float>(static_cast<double>(bpm) * pitch / kPitchUnit);
}

// The tempo is stored after the confidence as well as before it: a run that
// claimed the confidence just before the lock and stores its tempo after the
// first store still ends under the locked value (see followRun).
bool BeatAnalyzer::lockBpm() {
  const float local = localBpm();
  if (!isTempo(local)) return false;
  lockedBpm_.store(local);
  trackInfo_.bpm.store(local);
  trackInfo_.bpmConfidence.store(kUserFixedConfidence);
  trackInfo_.bpm.store(local);
  return true;
}

bool BeatAnalyzer::matchBpm(float target, int& pitchOut) const {
  const float own = trackInfo_.bpm.load(kRelaxed);
  if (!isTempo(target) || !isTempo(own)) return false;
  double ratio = static_cast<double>(target) / own;
  while (ratio > 1.5) ratio /= 2.0;
  while (ratio < 0.75) ratio *= 2.0;
  const int pitch = static_cast<int>(ratio * kPitchUnit);
  if (pitch < kMinMatchPitch || pitch > kMaxMatchPitch) return false;
  pitchOut = pitch;
  return true;
}

float BeatAnalyzer::tempoOrDefault() const {
  constexpr float kDefaultBpm = 120.0f;
  const float bpm = trackInfo_.bpm.load(kRelaxed);
  return isTempo(bpm) ? bpm : kDefaultBpm;
}

int32_t BeatAnalyzer::onsetAt(int index) const { return onset_[wrap(index)].load(kRelaxed); }

int32_t BeatAnalyzer::strongestOnset(int from, int count) const {
  int32_t strongest = 0;
  for (int i = 0; i < count; ++i) strongest = std::max(strongest, onsetAt(from + i));
  return strongest;
}

void BeatAnalyzer::waveSummary(int playPos, int pitch, int out[kSummaryLength]) const {
  // Each value covers pitch / 1024 entries (4 at normal speed), never fewer than
  // at the slowest pitch; the remainder carries over to the next value.
  constexpr int64_t kEntryFraction = 1024;
  const int64_t scale = std::max(trackInfo_.peakMax.load(kRelaxed), int32_t{1});
  const int64_t step = std::max(pitch, kMinMatchPitch);
  int index = wrap(playPos / kFramesPerEnvelope);
  int64_t fraction = 0;
  for (int i = 0; i < kSummaryLength; ++i) {
    fraction += step;
    int32_t strength = 0;
    if (fraction >= kEntryFraction) {
      const int64_t count = fraction / kEntryFraction;
      fraction %= kEntryFraction;
      // More than a whole ring would only see the same entries again.
      strength = strongestOnset(index, static_cast<int>(std::min<int64_t>(count, kEnvelopeSize)));
      index = wrap(index + static_cast<int>(count % kEnvelopeSize));
    }
    // Onsets reach tens of millions: scale in 64 bits.
    const int64_t level = int64_t{strength} * kSummaryLevels / scale;
    out[i] = static_cast<int>(std::clamp<int64_t>(level, 0, kSummaryLevels - 1));
  }
}

int BeatAnalyzer::beatPhase(int playPos) const {
  // Beyond one ring the same entries come round again and cannot win.
  const int beat = std::min(
      static_cast<int>(kEntriesPerMinute / static_cast<double>(tempoOrDefault())), kEnvelopeSize);
  const int start = playPos / kFramesPerEnvelope;
  int32_t strongest = 0;
  int phase = 0;
  for (int i = 0; i < beat; ++i) {
    const int32_t strength = onsetAt(start + i);
    if (strength > strongest) {
      strongest = strength;
      phase = i;
    }
  }
  return phase;
}

int BeatAnalyzer::nearestBeat(int playPos, int queued, int unfilled, int offset) const {
  // Half a beat either way, nearer onsets weighted up a little, and never outside
  // the audio decoded since the last restart: forward up to what is queued,
  // backward down to the oldest decoded frame the ring still holds.
  constexpr int64_t kNearness = 600;
  const int halfBeat =
      static_cast<int>(kEntriesPerMinute / 2.0 / static_cast<double>(tempoOrDefault()));
  const int start =
      static_cast<int>((int64_t{playPos} / kFramesPerEnvelope + offset) & kEnvelopeMask);
  const int64_t forwardLimit = int64_t{queued} / kFramesPerEnvelope - offset;
  const int64_t backwardLimit =
      (int64_t{kRingFrames} - unfilled - queued) / kFramesPerEnvelope + offset;
  auto weighted = [this](int index, int distance) {
    return int64_t{onsetAt(index)} * kNearness / (distance + kNearness);
  };
  int64_t strongest = 0;
  int nearest = 0;
  for (int i = 0; i < halfBeat && (i < forwardLimit || i < backwardLimit); ++i) {
    if (i < forwardLimit) {
      const int64_t strength = weighted(start + i, i);
      if (strength > strongest) {
        strongest = strength;
        nearest = i;
      }
    }
    if (i < backwardLimit) {
      const int64_t strength = weighted(start - i, i);
      if (strength > strongest) {
        strongest = strength;
        nearest = -i;
      }
    }
  }
  return nearest;
}

}  // namespace mixotron
