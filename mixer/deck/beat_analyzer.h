#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "mixer/deck/shared_track_info.h"
#include "mixer/deck/tempo_range.h"

namespace mixotron {

// What the beat analysis needs to know about the deck that owns it. The deck
// implements it; the tests put a stand-in in its place, so the analysis can be
// exercised without a decoder or a sound output.
class BeatAnalyzerOwner {
 public:
  virtual ~BeatAnalyzerOwner() = default;
  // The decoder still delivers audio. Tempo runs only count while it does: the
  // silence written after the end of a track says nothing about the track.
  virtual bool isDecoding() const = 0;
  // The stream position (0..1; -1 for silence after the end) recorded for ring
  // block `block`, 0..127.
  virtual float blockPosition(int block) const = 0;
  // The "Optimized beat detection" setting. It is asked for every envelope value,
  // so switching it takes effect within the block.
  virtual bool optimizedBeatDetection() const = 0;
  // The octave the tempos shown are folded into; by default the process-wide
  // "Tempo range" setting.
  virtual TempoRange tempoRange() const { return shownTempoRange(); }
};

// The beat analysis of one deck. The engine thread feeds it every block the deck
// decodes (silence included); from that it keeps a coarse envelope of the signal,
// a sliding autocorrelation of the envelope from which the tempo is estimated, and
// an onset strength per envelope value from which the start and end of the music
// are found and the screens draw their beat strip.
//
// Envelope positions follow the deck's ring: envelope index i covers ring frames
// 36 * i .. 36 * i + 35, so the 4096 entries cover the 147456-frame ring exactly
// and the ring block of envelope index i is i / 32.
//
// Threads: the engine thread calls the constructor, clearHistory, reset and feed.
// The user-interface and display threads call the queries at any time; they read
// the onset ring, localBpm and trackInfo, which are atomic words for that reason,
// and a strip drawn while a block is analysed may mix old and new values.
// Everything is allocated with the object; feed allocates nothing and takes no lock.
class BeatAnalyzer {
 public:
  static constexpr int kBlockFrames = 1152;
  static constexpr int kBlockSamples = 2 * kBlockFrames;  // left and right interleaved
  static constexpr int kRingFrames = 147456;
  static constexpr int kFramesPerEnvelope = 36;
  static constexpr int kSamplesPerEnvelope = 2 * kFramesPerEnvelope;
  static constexpr int kEnvelopesPerBlock = kBlockFrames / kFramesPerEnvelope;  // 32
  static constexpr int kEnvelopeSize = kRingFrames / kFramesPerEnvelope;        // 4096
  // Envelope entries per minute: one beat of B beats per minute is 73500 / B entries.
  static constexpr int kEntriesPerMinute = 44100 * 60 / kFramesPerEnvelope;  // 73500

  // Autocorrelation: lags kMaxLag down to kMinLag over the last kCorrelationWindow
  // envelope values; entry k is for lag kMaxLag - k.
  static constexpr int kMaxLag = 1800;
  static constexpr int kMinLag = 451;
  static constexpr int kCorrelationCount = kMaxLag - kMinLag + 1;  // 1350
  static constexpr int kCorrelationWindow = 1784;
  // Blocks of stored products: as many as the window spans, part blocks included.
  static constexpr int kProductRows = 56;

  static constexpr int kCandidateCount = 64;
  static constexpr float kNoTempo = 999.9f;

  static constexpr int kChirpLength = 150;
  // The chirp is stored with zeros up to a whole number of vectors.
  static constexpr int kChirpCapacity = 152;
  static constexpr int kKernelCount = 16;
  static constexpr int kKernelCapacity = 128;

  static constexpr int kPitchUnit = 4096;
  static constexpr int kMinMatchPitch = 3686;
  static constexpr int kMaxMatchPitch = 4506;
  static constexpr int kSummaryLength = 735;
  static constexpr int kSummaryLevels = 243;  // strip values are 0..242

  explicit BeatAnalyzer(const BeatAnalyzerOwner& owner);
  BeatAnalyzer(const BeatAnalyzer&) = delete;
  BeatAnalyzer& operator=(const BeatAnalyzer&) = delete;

  // Forgets the audio (envelope, correlation sums, onsets) after the deck restarts
  // decoding elsewhere in the track; the tempo candidates, the run and trackInfo stay.
  void clearHistory();
  // Starts the tempo estimate afresh at a load, from the tempo trackInfo holds now.
  void reset();
  // Analyses one decoded block of kBlockSamples samples, left and right interleaved.
  void feed(const int16_t* block);

  // Queries for the user interface; the deck passes its own fields.

  // The track's tempo at `pitch` (4096 = normal speed); a tempo outside 1..999
  // (none, or none found) comes back unchanged.
  float effectiveBpm(int pitch) const;
  // Makes the current local tempo the track's tempo, beyond any later measurement.
  // Only a tempo that is shown (1..999) can be locked: otherwise nothing changes
  // and the result is false.
  bool lockBpm();
  // The pitch that plays this track at `target` beats per minute, or at a half,
  // double, ... of it; false when either tempo is unknown or the pitch would leave
  // kMinMatchPitch..kMaxMatchPitch.
  bool matchBpm(float target, int& pitchOut) const;
  // The scrolling strip from ring frame `playPos` on: kSummaryLength values 0..242.
  void waveSummary(int playPos, int pitch, int out[kSummaryLength]) const;
  // Envelope entries from `playPos` to the strongest onset within one beat.
  int beatPhase(int playPos) const;
  // Envelope entries from `playPos` + `offset` entries to the nearest strong onset
  // within half a beat either way, kept inside the decoded audio that `queued`
  // and `unfilled` (frames, the deck's fields) describe; negative is backwards.
  int nearestBeat(int playPos, int queued, int unfilled, int offset) const;

  // Current local tempo; valid when within 1..999 (999.9 = none found, 0 = too fast).
  float localBpm() const { return localBpm_.load(std::memory_order_relaxed); }
  // The tempo candidate of the last block (engine thread).
  float lastCandidate() const { return lastCandidate_; }

  SharedTrackInfo& trackInfo() { return trackInfo_; }
  const SharedTrackInfo& trackInfo() const { return trackInfo_; }

 private:
  friend struct BeatAnalyzerProbe;  // tests reach the internal state through it

  struct Candidate {
    float tempo = 0.0f;
    int32_t weight = 0;
  };
  struct LagPeak {
    int lag;
    int32_t sum;
  };

  void buildChirpKernel();
  void buildKernelBank();

  static int16_t envelopeValue(const int16_t* samples);
  void updateCorrelation(int blockStart);
  void storeEnvelope(int16_t value);
  void standardOnset();
  void optimizedOnset();
  void noteOnset(int index, int32_t strength);
  void updateStartPoint(float position, int32_t strength, int32_t peakMax);
  void updateEndPoint(float position, int32_t strength, int32_t peakMax);
  void chooseKernel();

  void estimateTempo();
  LagPeak strongestLag() const;
  float candidateForLag(int lag, int32_t sum) const;
  int64_t strongestNear(int lag) const;
  void recordCandidate(float tempo, int32_t weight);
  void updateLocalTempo();
  float modeTempo() const;
  float meanTempoNear(float mode) const;
  void followRun(float local);

  float tempoOrDefault() const;
  int32_t onsetAt(int index) const;
  int32_t strongestOnset(int from, int count) const;

  const BeatAnalyzerOwner& owner_;

  // The envelope ring, stored twice in a row (entry i + kEnvelopeSize mirrors
  // entry i) so that every filter and correlation window reads one straight run
  // of memory, whatever its start: the loops then vectorise without a wrap test.
  int16_t envelope_[2 * kEnvelopeSize] = {};
  int envelopePos_ = 0;
  int32_t correlation_[kCorrelationCount] = {};
  // Each block's products with its partners, kept until the block has left the
  // window: kProductRows rows of kCorrelationCount head sums, then as many of tail
  // sums (see updateCorrelation). Row productRow_ is the oldest.
  std::unique_ptr<int32_t[]> products_;
  int productRow_ = 0;

  float lastCandidate_ = kNoTempo;
  std::atomic<float> localBpm_{0.0f};
  // The tempo last locked, for the run to put back should it have overwritten it
  // (user-interface thread writes, engine thread reads).
  std::atomic<float> lockedBpm_{0.0f};
  Candidate candidates_[kCandidateCount] = {};
  int candidatePos_ = 0;
  float runSum_ = 0.0f;
  int runCount_ = 1;

  int16_t chirpKernel_[kChirpCapacity] = {};
  // Each kernel is zero beyond its length, so it can be applied over a length
  // rounded up for the vector unit without changing the sum.
  int16_t kernelBank_[kKernelCount][kKernelCapacity] = {};
  int kernelLength_[kKernelCount] = {};
  int selectedKernel_ = 0;
  int bestKernel_ = 0;
  int32_t bestResponse_ = 0;
  int kernelCounter_ = 0;

  std::atomic<int32_t> onset_[kEnvelopeSize] = {};

  SharedTrackInfo trackInfo_;
};

}  // namespace mixotron
