#include "mixer/deck/beat_analyzer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

namespace mixotron {

// The tests' way into the analyzer's internal state: correlation sums and onset
// values are set by hand, and the tempo steps run on them exactly as feed runs them.
struct BeatAnalyzerProbe {
  static void setCorrelationAtLag(BeatAnalyzer& a, int lag, int32_t sum) {
    a.correlation_[BeatAnalyzer::kMaxLag - lag] = sum;
  }
  static int32_t correlationAtLag(const BeatAnalyzer& a, int lag) {
    return a.correlation_[BeatAnalyzer::kMaxLag - lag];
  }
  static void estimateTempo(BeatAnalyzer& a) { a.estimateTempo(); }
  static int32_t lastWeight(const BeatAnalyzer& a) {
    const int slot =
        (a.candidatePos_ + BeatAnalyzer::kCandidateCount - 1) % BeatAnalyzer::kCandidateCount;
    return a.candidates_[slot].weight;
  }
  static void addCandidate(BeatAnalyzer& a, float tempo, int32_t weight) {
    a.recordCandidate(tempo, weight);
    a.updateLocalTempo();
  }
  static void followRun(BeatAnalyzer& a, float local) { a.followRun(local); }

  static void setOnset(BeatAnalyzer& a, int index, int32_t strength) {
    a.onset_[index & (BeatAnalyzer::kEnvelopeSize - 1)].store(strength);
  }
  static int32_t onset(const BeatAnalyzer& a, int index) {
    return a.onset_[index & (BeatAnalyzer::kEnvelopeSize - 1)].load();
  }
  static void noteOnset(BeatAnalyzer& a, int index, int32_t strength) {
    a.noteOnset(index, strength);
  }

  static int16_t chirp(const BeatAnalyzer& a, int i) { return a.chirpKernel_[i]; }
  static int16_t kernel(const BeatAnalyzer& a, int k, int j) { return a.kernelBank_[k][j]; }
  static int kernelLength(const BeatAnalyzer& a, int k) { return a.kernelLength_[k]; }
  static int selectedKernel(const BeatAnalyzer& a) { return a.selectedKernel_; }
};

namespace {

using Probe = BeatAnalyzerProbe;

constexpr int kBlockSamples = BeatAnalyzer::kBlockSamples;
constexpr int kBlocksPerSecond = 44100 / BeatAnalyzer::kBlockFrames + 1;  // rounded up
constexpr int kUserFixed = TrackInfo::kUserFixedConfidence;

// Stands in for the deck: whether it decodes, the positions of its ring blocks and
// the detector setting.
class FakeDeck : public BeatAnalyzerOwner {
 public:
  bool decoding = true;
  bool optimized = false;
  std::array<float, 128> positions{};

  bool isDecoding() const override { return decoding; }
  float blockPosition(int block) const override { return positions.at(static_cast<size_t>(block)); }
  bool optimizedBeatDetection() const override { return optimized; }
};

// A fake deck and its analyzer (which keeps a reference to the deck, hence no
// copies or moves).
struct Bench {
  Bench() = default;
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  // Feeds blocks [first, first + count) of `audio`, one by one as the deck does.
  void feed(const std::vector<int16_t>& audio, size_t first = 0, size_t count = SIZE_MAX) {
    const size_t blocks = audio.size() / kBlockSamples;
    for (size_t block = first; block < blocks && block - first < count; ++block) {
      analyzer->feed(audio.data() + block * kBlockSamples);
    }
  }

  FakeDeck deck;
  std::unique_ptr<BeatAnalyzer> analyzer = std::make_unique<BeatAnalyzer>(deck);
};

std::vector<int16_t> silence(int blocks) {
  return std::vector<int16_t>(static_cast<size_t>(blocks) * kBlockSamples, 0);
}

// A four-on-the-floor bass drum: at every beat a 60 Hz sine burst that decays
// within a fifth of a second, the same on both channels.
std::vector<int16_t> kickTrack(int blocks, int framesPerBeat) {
  std::vector<int16_t> audio(static_cast<size_t>(blocks) * kBlockSamples);
  for (size_t frame = 0; frame < audio.size() / 2; ++frame) {
    const double t = static_cast<double>(frame % static_cast<size_t>(framesPerBeat)) / 44100.0;
    const double sample =
        24000.0 * std::exp(-t / 0.05) * std::sin(2.0 * std::numbers::pi * 60.0 * t);
    audio[2 * frame] = audio[2 * frame + 1] = static_cast<int16_t>(sample);
  }
  return audio;
}

// Noise with stretches of full-scale square waves, so that envelope values reach
// their extremes (575 and -576).
std::vector<int16_t> roughAudio(int blocks) {
  std::vector<int16_t> audio(static_cast<size_t>(blocks) * kBlockSamples);
  uint32_t seed = 12345;
  for (size_t i = 0; i < audio.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    const size_t frame = i / 2;
    if (frame % 20000 < 3000) {
      audio[i] = (frame / 400) % 2 ? int16_t{32767} : int16_t{-32768};
    } else {
      audio[i] = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) - 32768);
    }
  }
  return audio;
}

// The envelope as defined: sum of each 72 samples / 4096, truncated toward zero.
std::vector<int> envelopeOf(const std::vector<int16_t>& audio) {
  std::vector<int> envelope;
  for (size_t start = 0; start + 72 <= audio.size(); start += 72) {
    int sum = 0;
    for (size_t i = 0; i < 72; ++i) sum += audio[start + i];
    envelope.push_back(sum / 4096);
  }
  return envelope;
}

TEST(BeatAnalyzerTest, SilenceFindsNoTempoAndLeavesTheTrackAlone) {
  Bench bench;
  bench.deck.positions.fill(0.5f);
  SharedTrackInfo& info = bench.analyzer->trackInfo();
  info.bpm = 123.5f;
  info.bpmConfidence = 7;

  bench.feed(silence(10 * kBlocksPerSecond));

  EXPECT_EQ(bench.analyzer->lastCandidate(), 999.9f);
  EXPECT_EQ(bench.analyzer->localBpm(), 999.9f);
  EXPECT_EQ(info.bpm.load(), 123.5f);
  EXPECT_EQ(info.bpmConfidence.load(), 7);
  EXPECT_EQ(info.startPoint.load(), 0.0f);
  EXPECT_EQ(info.endPoint.load(), 0.0f);
  EXPECT_EQ(info.peakMax.load(), 1);
}

class KickTrackTest : public ::testing::TestWithParam<bool> {};

TEST_P(KickTrackTest, MeasuresOneHundredTwentyWithGrowingConfidence) {
  Bench bench;
  bench.deck.optimized = GetParam();
  const size_t halfBlocks = 15 * kBlocksPerSecond;
  const std::vector<int16_t> audio = kickTrack(static_cast<int>(2 * halfBlocks), 22050);

  bench.feed(audio, 0, halfBlocks);
  const int32_t earlyConfidence = bench.analyzer->trackInfo().bpmConfidence;
  bench.feed(audio, halfBlocks);

  const TrackInfo info = bench.analyzer->trackInfo().snapshot();
  EXPECT_NEAR(info.bpm, 120.0f, 0.5f);
  EXPECT_NEAR(bench.analyzer->localBpm(), 120.0f, 0.5f);
  // Settled within the first second, after which every block extends the run.
  EXPECT_GT(earlyConfidence, static_cast<int32_t>(halfBlocks) - kBlocksPerSecond);
  EXPECT_EQ(info.bpmConfidence, earlyConfidence + static_cast<int32_t>(halfBlocks));
}

INSTANTIATE_TEST_SUITE_P(BothDetectors, KickTrackTest, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "Optimized" : "Standard"; });

TEST(BeatAnalyzerTest, CorrelationSumsAreTheWindowSumsOfTheEnvelope) {
  // Long enough for the ring to wrap; the sums are compared with their definition:
  // over the last 1784 envelope values x[m], the sum of x[m] * x[m - L].
  Bench bench;
  const std::vector<int16_t> audio = roughAudio(200);
  bench.feed(audio);
  const std::vector<int> x = envelopeOf(audio);
  ASSERT_EQ(x.size(), 200u * 32u);

  const int newest = static_cast<int>(x.size()) - 1;
  for (int lag = BeatAnalyzer::kMinLag; lag <= BeatAnalyzer::kMaxLag; ++lag) {
    int64_t expected = 0;
    for (int m = newest - BeatAnalyzer::kCorrelationWindow + 1; m <= newest; ++m) {
      expected += int64_t{x[static_cast<size_t>(m)]} * x[static_cast<size_t>(m - lag)];
    }
    ASSERT_EQ(Probe::correlationAtLag(*bench.analyzer, lag), expected) << "lag " << lag;
  }
}

struct LagCase {
  const char* name;
  std::vector<std::pair<int, int32_t>> sums;  // lag, correlation sum
  float candidate;
};

float beatsOver(int beats, int lag) { return static_cast<float>(beats * 73500.0 / lag); }

class LagCandidateTest : public ::testing::TestWithParam<LagCase> {};

TEST_P(LagCandidateTest, GivesTheCandidateOfTheStrongestLag) {
  Bench bench;
  for (const auto& [lag, sum] : GetParam().sums)
    Probe::setCorrelationAtLag(*bench.analyzer, lag, sum);
  Probe::estimateTempo(*bench.analyzer);
  EXPECT_FLOAT_EQ(bench.analyzer->lastCandidate(), GetParam().candidate);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, LagCandidateTest,
    ::testing::Values(
        LagCase{"TwoBeatsOf1225AreExactly120", {{1225, 5000}}, 120.0f},
        LagCase{"Lag1090IsTwoBeats", {{1090, 5000}}, beatsOver(2, 1090)},
        LagCase{"Lag1349IsTwoBeats", {{1349, 5000}}, beatsOver(2, 1349)},
        LagCase{"Lag457IsOneBeat", {{457, 5000}}, beatsOver(1, 457)},
        LagCase{"Lag899IsOneBeat", {{899, 5000}}, beatsOver(1, 899)},
        LagCase{"Lag456IsTooFast", {{456, 5000}}, 0.0f},
        LagCase{"Lag451IsTooFast", {{451, 5000}}, 0.0f},
        LagCase{"Lag1794IsTwoBeats", {{1794, 5000}}, beatsOver(2, 1794)},
        LagCase{"Lag1795IsNoTempo", {{1795, 5000}}, 999.9f},
        LagCase{"Lag1800IsNoTempo", {{1800, 5000}}, 999.9f},
        LagCase{"NothingPositiveIsNoTempo", {{1225, -5000}, {700, 0}}, 999.9f},
        LagCase{"EqualSumsTakeTheLongestLag", {{700, 5000}, {1225, 5000}}, 120.0f},
        LagCase{"Lag1000StaysOneBeatWhenHalfAndOneAndAHalfAreWeak",
                {{1000, 1000}, {500, 600}, {1500, 400}},
                73.5f},
        LagCase{"Lag1000IsTwoBeatsWhenHalfAndOneAndAHalfOutweighIt",
                {{1000, 1000}, {500, 600}, {1500, 401}},
                147.0f},
        LagCase{"NeighboursCountByMagnitudeWithinTwoLags",
                {{1000, 1000}, {502, -600}, {1498, 401}},
                147.0f},
        LagCase{
            "NeighboursThreeLagsAwayDoNotCount", {{1000, 1000}, {503, 600}, {1500, 401}}, 73.5f},
        LagCase{"Lag900HalfWindowIsClippedAtTheShortestLag",
                {{900, 1000}, {451, 600}, {1350, 401}},
                beatsOver(2, 900)},
        LagCase{"Lag1089WithoutNeighboursIsOneBeat", {{1089, 1000}}, beatsOver(1, 1089)},
        LagCase{"LongLagIsThreeBeatsWhenTheThirdBeatsTheHalf",
                {{1500, 1000}, {750, 200}, {500, 300}},
                147.0f},
        LagCase{"LongLagStaysTwoBeatsWhenTheThirdOnlyEqualsTheHalf",
                {{1500, 1000}, {750, 300}, {500, 300}},
                98.0f},
        LagCase{"Lag1350ThirdWindowIsClippedAtTheShortestLag",
                {{1350, 1000}, {451, 10}},
                beatsOver(3, 1350)}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(BeatAnalyzerTest, CandidateWeighsItsSumIn256ths) {
  Bench bench;
  Probe::setCorrelationAtLag(*bench.analyzer, 1225, 256 * 5 + 255);
  Probe::estimateTempo(*bench.analyzer);
  EXPECT_EQ(Probe::lastWeight(*bench.analyzer), 6);

  Probe::setCorrelationAtLag(*bench.analyzer, 1225, 0);
  Probe::estimateTempo(*bench.analyzer);
  EXPECT_EQ(Probe::lastWeight(*bench.analyzer), 1);
}

struct ModeCase {
  const char* name;
  std::vector<std::pair<float, int32_t>> candidates;  // tempo, weight, oldest first
  float localBpm;
};

class ModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeTest, LocalTempoIsTheWeightedMeanAroundTheMode) {
  Bench bench;
  bench.deck.decoding = false;
  for (const auto& [tempo, weight] : GetParam().candidates)
    Probe::addCandidate(*bench.analyzer, tempo, weight);
  EXPECT_FLOAT_EQ(bench.analyzer->localBpm(), GetParam().localBpm);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ModeTest,
    ::testing::Values(
        ModeCase{"NeighboursAreAveragedByWeight", {{120.0f, 3}, {121.0f, 1}}, 120.25f},
        ModeCase{"LaterSlotWinsATie", {{100.0f, 2}, {130.0f, 2}}, 130.0f},
        ModeCase{"LaterSlotWinsATieWhateverTheTempo", {{130.0f, 2}, {100.0f, 2}}, 100.0f},
        ModeCase{"HeavierTempoWins", {{100.0f, 1}, {130.0f, 3}}, 130.0f},
        ModeCase{"RepeatedTempoWins", {{100.0f, 1}, {130.0f, 1}, {100.0f, 1}}, 100.0f},
        ModeCase{"TwoApartIsAnotherTempo", {{120.0f, 1}, {122.0f, 1}}, 122.0f},
        ModeCase{"JustUnderTwoApartIsTheSameTempo", {{120.0f, 1}, {121.5f, 1}}, 120.75f},
        // Slots only count the slots after them: 120 counts 121.5, 121.5 counts
        // 123, the later one wins, and the mean takes all three around it.
        ModeCase{"SlotsCountOnlyLaterSlots", {{120.0f, 1}, {121.5f, 1}, {123.0f, 1}}, 121.5f},
        ModeCase{"NoTempoModeIsTakenAsItIs", {{999.9f, 1}}, 999.9f},
        // The range is checked on the mode, not on the mean around it.
        ModeCase{"ModeInRangeKeepsAMeanOutOfIt", {{1.5f, 1}, {0.0f, 1}}, 0.75f},
        ModeCase{"TooFastModeIsTakenAsItIs", {{0.0f, 1}}, 0.0f}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(BeatAnalyzerTest, ModeForgetsCandidatesOlderThanSixtyFourBlocks) {
  Bench bench;
  bench.deck.decoding = false;
  Probe::addCandidate(*bench.analyzer, 100.0f, 1000);
  for (int i = 0; i < 63; ++i) Probe::addCandidate(*bench.analyzer, 130.0f, 1);
  EXPECT_FLOAT_EQ(bench.analyzer->localBpm(), 100.0f);
  Probe::addCandidate(*bench.analyzer, 130.0f, 1);
  EXPECT_FLOAT_EQ(bench.analyzer->localBpm(), 130.0f);
}

TEST(BeatAnalyzerTest, RunsCountOnlyWhileDecoding) {
  Bench bench;
  bench.deck.decoding = false;
  for (int i = 0; i < 10; ++i) Probe::addCandidate(*bench.analyzer, 120.0f, 1);
  EXPECT_FLOAT_EQ(bench.analyzer->localBpm(), 120.0f);
  EXPECT_EQ(bench.analyzer->trackInfo().bpm.load(), 0.0f);
  EXPECT_EQ(bench.analyzer->trackInfo().bpmConfidence.load(), 0);

  bench.deck.decoding = true;
  for (int i = 0; i < 3; ++i) Probe::addCandidate(*bench.analyzer, 120.0f, 1);
  EXPECT_FLOAT_EQ(bench.analyzer->trackInfo().bpm.load(), 120.0f);
  EXPECT_EQ(bench.analyzer->trackInfo().bpmConfidence.load(), 3);
}

TEST(BeatAnalyzerTest, TrackTempoIsTheMeanOfTheLongestRun) {
  Bench bench;
  SharedTrackInfo& info = bench.analyzer->trackInfo();
  struct Step {
    float local;
    int times;
    float bpm;
    int32_t confidence;
  };
  const Step steps[] = {
      {120.0f, 5, 120.0f, 5},       // the first run
      {100.0f, 4, 120.0f, 5},       // a shorter one changes nothing
      {100.0f, 1, 100.0f, 5},       // as long: it takes over
      {101.5f, 1, 100.25f, 6},      // within 2 of the run's mean: extends it
      {102.25f, 1, 100.25f, 6},     // exactly 2 off the mean: a new run starts
      {101.0f, 6, 708.25f / 7, 7},  // 1.25 off: extends the new one, now longest
  };
  for (const Step& step : steps) {
    for (int i = 0; i < step.times; ++i) Probe::followRun(*bench.analyzer, step.local);
    EXPECT_FLOAT_EQ(info.bpm.load(), step.bpm) << "after " << step.local;
    EXPECT_EQ(info.bpmConfidence.load(), step.confidence) << "after " << step.local;
  }
}

TEST(BeatAnalyzerTest, LockedTempoOutlastsAnyRun) {
  Bench bench;
  bench.deck.decoding = false;
  Probe::addCandidate(*bench.analyzer, 118.0f, 1);
  bench.analyzer->lockBpm();
  EXPECT_EQ(bench.analyzer->trackInfo().bpm.load(), 118.0f);
  EXPECT_EQ(bench.analyzer->trackInfo().bpmConfidence.load(), kUserFixed);

  bench.deck.decoding = true;
  for (int i = 0; i < 1000; ++i) Probe::addCandidate(*bench.analyzer, 130.0f, 5);
  EXPECT_FLOAT_EQ(bench.analyzer->localBpm(), 130.0f);
  EXPECT_EQ(bench.analyzer->trackInfo().bpm.load(), 118.0f);
  EXPECT_EQ(bench.analyzer->trackInfo().bpmConfidence.load(), kUserFixed);
}

struct MatchCase {
  float target;
  float own;
  bool matches;
  int pitch;
};

class MatchBpmTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchBpmTest, FindsThePitchWithinTheControlRange) {
  Bench bench;
  bench.analyzer->trackInfo().bpm = GetParam().own;
  int pitch = -1;
  EXPECT_EQ(bench.analyzer->matchBpm(GetParam().target, pitch), GetParam().matches);
  EXPECT_EQ(pitch, GetParam().matches ? GetParam().pitch : -1);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, MatchBpmTest,
    ::testing::Values(MatchCase{140.0f, 70.0f, true, 4096},  // 2 is halved to 1
                      MatchCase{100.0f, 128.0f, false, 0},   // 0.78125: pitch 3200
                      MatchCase{128.0f, 126.0f, true, 4161},
                      MatchCase{64.0f, 126.0f, true, 4161},    // doubled
                      MatchCase{256.0f, 126.0f, true, 4161},   // halved
                      MatchCase{460.75f, 512.0f, true, 3686},  // lowest pitch
                      MatchCase{460.625f, 512.0f, false, 0},   // 3685
                      MatchCase{563.25f, 512.0f, true, 4506},  // highest pitch
                      MatchCase{563.375f, 512.0f, false, 0},   // 4507
                      MatchCase{120.0f, 0.0f, false, 0},       // own tempo unknown
                      MatchCase{120.0f, 999.9f, false, 0},     // own tempo not found
                      MatchCase{0.0f, 120.0f, false, 0},       // target unknown
                      MatchCase{999.9f, 120.0f, false, 0}));   // target not found

TEST(BeatAnalyzerTest, EffectiveBpmScalesOnlyARealTempo) {
  struct Case {
    float bpm;
    int pitch;
    float effective;
  };
  const Case cases[] = {
      {120.0f, 4096, 120.0f},        {120.0f, 4506, 132.01171875f},
      {120.0f, 3686, 107.98828125f}, {1.0f, 8192, 2.0f},
      {999.0f, 2048, 499.5f},        {0.0f, 4506, 0.0f},
      {999.9f, 3686, 999.9f},        {0.5f, 8192, 0.5f},
  };
  Bench bench;
  for (const Case& c : cases) {
    bench.analyzer->trackInfo().bpm = c.bpm;
    EXPECT_FLOAT_EQ(bench.analyzer->effectiveBpm(c.pitch), c.effective)
        << c.bpm << " at " << c.pitch;
  }
}

TEST(BeatAnalyzerTest, FiltersHaveTheirExactCoefficients) {
  // Computed independently at 200-bit precision from the filter definitions.
  const int chirp[150] = {
      175,  232,  -19,  -244, -163, 113,  255,  108,  -156, -252, -89,  161,  253,  107,  -135,
      -255, -154, 74,   240,  215,  24,   -183, -254, -144, 64,   228,  239,  97,   -104, -240,
      -231, -87,  104,  237,  239,  114,  -69,  -215, -253, -167, -3,   161,  250,  227,  104,
      -61,  -200, -255, -207, -77,  81,   208,  255,  209,  88,   -63,  -191, -253, -230, -132,
      7,    144,  234,  253,  195,  80,   -57,  -177, -246, -247, -181, -66,  63,   177,  244,
      250,  194,  91,   -32,  -148, -228, -255, -225, -145, -34,  83,   182,  243,  253,  211,
      128,  19,   -91,  -184, -242, -254, -219, -144, -44,  62,   158,  226,  255,  241,  187,
      102,  2,    -97,  -182, -237, -255, -235, -179, -97,  -2,   93,   175,  231,  255,  243,
      199,  128,  40,   -52,  -137, -205, -245, -255, -233, -182, -109, -24,  63,   143,  206,
      245,  255,  237,  192,  126,  47,   -36,  -116, -183, -230, -253, -251, -222, -172, -104};
  const int lengths[16] = {113, 99, 88, 77, 68, 60, 53, 47, 41, 36, 32, 28, 25, 22, 19, 17};
  const std::vector<std::pair<int, std::vector<int>>> kernels = {
      {15,
       {0, 989, 307, -781, -892, -79, 766, 971, 492, -270, -849, -979, -661, -83, 502, 893, 987}},
      {9, {0,    682,  108,  -641, -384, 420, 651, 73,   -577, -595, -16,  565,
           636,  178,  -408, -681, -475, 39,  518, 680,  457,  -6,   -456, -676,
           -579, -227, 213,  559,  682,  549, 222, -174, -507, -673, -631, -404}},
      {0, {0, 385, 20, -382, -81, 364, 173, -311, -279, 202, 364, -31, -378, -173, 276, 341}},
  };

  Bench bench;
  const BeatAnalyzer& a = *bench.analyzer;
  for (int i = 0; i < 150; ++i) EXPECT_EQ(Probe::chirp(a, i), chirp[i]) << "chirp " << i;
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(Probe::kernelLength(a, k), lengths[k]) << "kernel " << k;
    for (int j = Probe::kernelLength(a, k); j < BeatAnalyzer::kKernelCapacity; ++j) {
      ASSERT_EQ(Probe::kernel(a, k, j), 0) << "kernel " << k << " beyond its length at " << j;
    }
  }
  for (const auto& [k, values] : kernels) {
    for (size_t j = 0; j < values.size(); ++j) {
      EXPECT_EQ(Probe::kernel(a, k, static_cast<int>(j)), values[j])
          << "kernel " << k << " at " << j;
    }
  }
}

// Sets envelope value `index` (counted from the first block fed) of silent
// `audio` to `value`, -72..72.
void setEnvelope(std::vector<int16_t>& audio, int index, int value) {
  for (int i = 0; i < std::abs(value); ++i) {
    audio[static_cast<size_t>(index * 72 + i)] = static_cast<int16_t>(value < 0 ? -4096 : 4096);
  }
}

// Audio whose envelope is zero except for one value of `height` at `index`.
std::vector<int16_t> envelopeImpulse(int blocks, int index, int height) {
  std::vector<int16_t> audio = silence(blocks);
  setEnvelope(audio, index, height);
  return audio;
}

TEST(BeatAnalyzerTest, StandardOnsetLagsTheEnvelopeByTheChirp) {
  // An impulse at envelope index P meets chirp coefficient i when the newest value
  // is P + 149 - i, and that onset belongs to index P - 1 - i.
  constexpr int kImpulse = 20 * 32 + 5;
  Bench bench;
  bench.feed(envelopeImpulse(30, kImpulse, 64));
  const BeatAnalyzer& a = *bench.analyzer;
  for (int i = 0; i < 150; ++i) {
    EXPECT_EQ(Probe::onset(a, kImpulse - 1 - i), 64 * std::abs(Probe::chirp(a, i))) << i;
  }
  EXPECT_EQ(Probe::onset(a, kImpulse), 0);
  EXPECT_EQ(Probe::onset(a, kImpulse - 151), 0);
}

TEST(BeatAnalyzerTest, OptimizedOnsetUsesTheSelectedKernelAtItsStart) {
  // The onset of index q is the selected kernel laid on the envelope from q on,
  // written when envelope value q + 113 arrives. An impulse at P meets coefficient
  // j in the onset of P - j; P - 1 here is written with the first value of block 16.
  constexpr int kImpulse = 15 * 32 - 112;
  Bench bench;
  bench.deck.optimized = true;
  const std::vector<int16_t> audio = envelopeImpulse(20, kImpulse, 64);
  const BeatAnalyzer& a = *bench.analyzer;
  bench.feed(audio, 0, 15);
  EXPECT_EQ(Probe::onset(a, kImpulse - 1), 0);

  bench.feed(audio, 15);
  ASSERT_EQ(Probe::selectedKernel(a), 0);
  for (int j = 0; j < 113; ++j) {
    EXPECT_EQ(Probe::onset(a, kImpulse - j), 64 * std::abs(Probe::kernel(a, 0, j))) << j;
  }
  EXPECT_EQ(Probe::onset(a, kImpulse - 113), 0);
  EXPECT_EQ(Probe::onset(a, kImpulse + 1), 0);
}

TEST(BeatAnalyzerTest, OptimizedDetectorTakesTheBestKernelIfItReachesHalfThePeak) {
  // The shortest kernel has the largest coefficient (989), so an impulse of 64
  // answers it best, with 63296. The choice falls on the 1025th envelope value, in
  // the 33rd block, if twice that reaches the strongest onset (which the kernel in
  // use, 0, keeps far lower: a stored record sets it here).
  const std::pair<int32_t, int> cases[] = {{1, 15}, {2 * 63296, 15}, {2 * 63296 + 1, 0}};
  for (const auto& [peakMax, chosen] : cases) {
    Bench bench;
    bench.deck.optimized = true;
    bench.analyzer->trackInfo().peakMax = peakMax;
    const std::vector<int16_t> audio = envelopeImpulse(33, 200, 64);
    bench.feed(audio, 0, 32);
    EXPECT_EQ(Probe::selectedKernel(*bench.analyzer), 0) << peakMax;
    bench.feed(audio, 32);
    EXPECT_EQ(Probe::selectedKernel(*bench.analyzer), chosen) << peakMax;
  }
}

TEST(BeatAnalyzerTest, OptimizedDetectorChoosesAnywayAfterFourPeriods) {
  // Against a stored peak no response can reach, the best kernel of the first
  // period (bestKernel is never reset) is taken on the 4097th envelope value.
  Bench bench;
  bench.deck.optimized = true;
  bench.analyzer->trackInfo().peakMax = 1000000000;
  bench.feed(envelopeImpulse(128, 200, 64));
  EXPECT_EQ(Probe::selectedKernel(*bench.analyzer), 0);
  bench.feed(silence(1));
  EXPECT_EQ(Probe::selectedKernel(*bench.analyzer), 15);
}

TEST(BeatAnalyzerTest, OptimizedDetectorLooksForABestKernelAfreshEachPeriod) {
  // First a strong envelope shaped like kernel 0, then, three periods later, a weak
  // impulse. Nothing reaches a stored peak, so the choice is
  // forced at the fourth period: on the kernel that answered best since the last
  // period began, not on the strongest answer ever.
  Bench bench;
  bench.deck.optimized = true;
  bench.analyzer->trackInfo().peakMax = 1000000000;
  std::vector<int16_t> audio = silence(129);
  for (int j = 0; j < 113; ++j)
    setEnvelope(audio, 100 + j, Probe::kernel(*bench.analyzer, 0, j) / 6);
  setEnvelope(audio, 3 * 1024 + 100, 8);
  bench.feed(audio);
  EXPECT_EQ(Probe::selectedKernel(*bench.analyzer), 15);
}

TEST(BeatAnalyzerTest, StartAndEndFollowStrongOnsetsByBlockPosition) {
  Bench bench;
  // Ring block b (envelope indices 32 b .. 32 b + 31) has position b / 100, except
  // block 0 (position 0) and block 127 (position 1).
  for (size_t b = 0; b < 128; ++b) bench.deck.positions[b] = static_cast<float>(b) / 100.0f;
  bench.deck.positions[127] = 1.0f;
  SharedTrackInfo& info = bench.analyzer->trackInfo();

  struct Step {
    int index;
    int32_t strength;
    float start;
    int32_t startPeak;
    float end;
    int32_t endPeak;
    int32_t peakMax;
  };
  const Step steps[] = {
      {10 * 32 + 31, 100, 0.10f, 100, 0.10f, 100, 100},  // the first onset is both
      {5 * 32, 80, 0.05f, 80, 0.10f, 100, 100},          // earlier and above 2/3: start
      {50 * 32, 60, 0.05f, 80, 0.50f, 60, 100},          // later and above 1/2: end
      {60 * 32, 50, 0.05f, 80, 0.50f, 60, 100},          // exactly half: nothing
      {3 * 32, 66, 0.05f, 80, 0.50f, 60, 100},           // 66 < 2/3 of 100: no start
      {70 * 32, 300, 0.70f, 300, 0.70f, 300, 300},       // stored peaks now weak: replaced
      {80 * 32, 450, 0.70f, 300, 0.80f, 450, 450},       // stored start at 2/3 is not weak
      {30 * 32, 900, 0.30f, 900, 0.80f, 450, 900},       // stored end at 1/2 is not weak
      {127 * 32, 1000, 0.30f, 900, 0.80f, 450, 1000},    // position 1 is never an end
      {0 * 32 + 7, 1000, 0.30f, 900, 0.0f, 1000, 1000},  // position 0 is never a start
  };
  for (const Step& step : steps) {
    Probe::noteOnset(*bench.analyzer, step.index, step.strength);
    EXPECT_EQ(Probe::onset(*bench.analyzer, step.index), step.strength);
    EXPECT_FLOAT_EQ(info.startPoint.load(), step.start) << "onset at " << step.index;
    EXPECT_EQ(info.startPeak.load(), step.startPeak) << "onset at " << step.index;
    EXPECT_FLOAT_EQ(info.endPoint.load(), step.end) << "onset at " << step.index;
    EXPECT_EQ(info.endPeak.load(), step.endPeak) << "onset at " << step.index;
    EXPECT_EQ(info.peakMax.load(), step.peakMax) << "onset at " << step.index;
  }
}

void setOnsets(Bench& bench, const std::vector<std::pair<int, int32_t>>& onsets) {
  for (const auto& [index, strength] : onsets) Probe::setOnset(*bench.analyzer, index, strength);
}

TEST(BeatAnalyzerTest, WaveSummaryShowsTheStrongestOnsetOfEachStep) {
  struct Case {
    const char* name;
    int playPos;
    int pitch;
    int32_t peakMax;
    std::vector<std::pair<int, int32_t>> onsets;
    std::vector<std::pair<int, int>> values;  // summary index, value
  };
  const Case cases[] = {
      // Four entries per value at normal pitch, from playPos / 36 on.
      {"NormalPitch",
       36 * 100 + 35,
       4096,
       1000,
       {{99, 1000}, {100, 500}, {103, 400}, {105, 1000}, {110, 250}},
       {{0, 121}, {1, 242}, {2, 60}, {3, 0}}},
      // 4506 / 1024: 4, 4, 5, 4, 5 entries: entry 12 is in the third value, 13 in the fourth.
      {"FastPitch", 0, 4506, 1000, {{12, 500}, {13, 250}}, {{2, 121}, {3, 60}, {4, 0}}},
      // Slower than the slowest pitch counts as 3686: 3, then 4 entries.
      {"SlowPitchIsClamped", 0, 1000, 1000, {{2, 500}, {3, 250}}, {{0, 121}, {1, 60}}},
      {"WrapsAroundTheRing",
       147455,
       4096,
       1000,
       {{4094, 1000}, {4095, 400}, {3, 250}},
       {{0, 97}, {1, 60}}},
      {"NoPeakYetCountsAsOne", 0, 4096, 0, {{0, 1}}, {{0, 242}}},
      // 243 * 20,000,000 does not fit in 32 bits.
      {"HugeOnsetIsScaledExactly", 0, 4096, 40000000, {{0, 20000000}}, {{0, 121}}},
  };
  for (const Case& c : cases) {
    Bench bench;
    setOnsets(bench, c.onsets);
    bench.analyzer->trackInfo().peakMax = c.peakMax;
    int out[BeatAnalyzer::kSummaryLength];
    bench.analyzer->waveSummary(c.playPos, c.pitch, out);
    for (const auto& [index, value] : c.values)
      EXPECT_EQ(out[index], value) << c.name << " at " << index;
  }
}

TEST(BeatAnalyzerTest, WaveSummaryCoversItsSpanAndNoMore) {
  // 735 values of 4 entries: 2940 entries. The last entry shows, the next does not.
  Bench bench;
  setOnsets(bench, {{2939, 1000}, {2940, 1000}});
  bench.analyzer->trackInfo().peakMax = 1000;
  int out[BeatAnalyzer::kSummaryLength];
  bench.analyzer->waveSummary(0, 4096, out);
  int shown = 0;
  for (int value : out) shown += value != 0;
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(out[734], 242);
}

TEST(BeatAnalyzerTest, BeatPhaseFindsTheFirstStrongestOnsetWithinOneBeat) {
  struct Case {
    const char* name;
    float bpm;
    int playPos;
    std::vector<std::pair<int, int32_t>> onsets;
    int phase;
  };
  const Case cases[] = {
      {"Strongest", 120.0f, 36 * 1000, {{1300, 50}, {1500, 80}, {1700, 200}}, 500},
      {"FirstOfEqual", 120.0f, 36 * 1000, {{1300, 80}, {1500, 80}}, 300},
      {"Nothing", 120.0f, 36 * 1000, {}, 0},
      // 120 beats per minute: 612 entries. 147: 500, so offset 500 is outside.
      {"OneBeatAt120", 120.0f, 0, {{611, 80}}, 611},
      {"BeyondOneBeatAt120", 120.0f, 0, {{612, 80}}, 0},
      {"BeyondOneBeatAt147", 147.0f, 0, {{499, 10}, {500, 80}}, 499},
      {"UnknownTempoCountsAs120", 0.0f, 0, {{611, 80}}, 611},
      {"NoTempoCountsAs120", 999.9f, 0, {{100, 80}}, 100},
      {"Wraps", 120.0f, 36 * 4000, {{104, 80}}, 200},
  };
  for (const Case& c : cases) {
    Bench bench;
    setOnsets(bench, c.onsets);
    bench.analyzer->trackInfo().bpm = c.bpm;
    EXPECT_EQ(bench.analyzer->beatPhase(c.playPos), c.phase) << c.name;
  }
}

TEST(BeatAnalyzerTest, NearestBeatWeighsDistanceAndStaysInDecodedAudio) {
  // At 120 beats per minute half a beat is 306 entries. The play position is entry
  // 1000; 2000 entries are queued ahead and the whole ring holds decoded audio.
  struct Case {
    const char* name;
    std::vector<std::pair<int, int32_t>> onsets;
    int queued;
    int unfilled;
    int offset;
    int nearest;
  };
  constexpr int kQueued = 36 * 2000;
  const Case cases[] = {
      {"NothingFound", {}, kQueued, 0, 0, 0},
      // 1000 * 600 / 700 = 857 beats 900 * 600 / 650 = 830.
      {"ForwardWins", {{1100, 1000}, {950, 900}}, kQueued, 0, 0, 100},
      // 950 * 600 / 650 = 876.
      {"BackwardWins", {{1100, 1000}, {950, 950}}, kQueued, 0, 0, -50},
      {"ForwardFirstAtTheSameDistance", {{1010, 500}, {990, 500}}, kQueued, 0, 0, 10},
      {"NearerOfEqualWeightWins", {{1030, 500}, {980, 500}}, kQueued, 0, 0, -20},
      {"HalfABeatIsTheLimit", {{1306, 1000}, {694, 1000}, {1305, 10}}, kQueued, 0, 0, 305},
      // Only 5 entries are queued: entry 1005 is not decoded yet.
      {"ForwardLimit", {{1005, 1000}, {990, 10}}, 36 * 5, 0, 0, -10},
      // queued 2000, unfilled leaves 2010 decoded entries: 10 behind the play position.
      {"BackwardLimit", {{990, 1000}, {991, 10}}, kQueued, 147456 - 36 * 2010, 0, -9},
      // The offset moves the search and both limits: from entry 1050, 1950 ahead.
      {"OffsetMovesTheSearch", {{1040, 1000}, {1100, 900}}, kQueued, 0, 50, -10},
      {"OffsetTightensTheForwardLimit", {{1055, 1000}, {1000, 10}}, 36 * 55, 0, 50, -50},
      {"OffsetKeepsTheBackwardLimitInPlace",
       {{991, 1000}, {990, 1000}},
       kQueued,
       147456 - 36 * 2010,
       5,
       -14},
      // 20,000,000 * 600 does not fit in 32 bits: 19,866,888 against 19,933,554.
      {"HugeOnsetsAreWeighedExactly", {{1001, 19900000}, {998, 20000000}}, kQueued, 0, 0, -2},
  };
  for (const Case& c : cases) {
    Bench bench;
    setOnsets(bench, c.onsets);
    bench.analyzer->trackInfo().bpm = 120.0f;
    EXPECT_EQ(bench.analyzer->nearestBeat(36 * 1000 + 20, c.queued, c.unfilled, c.offset),
              c.nearest)
        << c.name;
  }
}

TEST(BeatAnalyzerTest, ClearHistoryForgetsTheAudioButNotTheTempo) {
  Bench bench;
  bench.feed(kickTrack(10 * kBlocksPerSecond, 22050));
  const TrackInfo before = bench.analyzer->trackInfo().snapshot();
  ASSERT_NEAR(before.bpm, 120.0f, 0.5f);

  bench.analyzer->clearHistory();
  int out[BeatAnalyzer::kSummaryLength];
  for (int start = 0; start < BeatAnalyzer::kRingFrames; start += 36 * 2940) {
    bench.analyzer->waveSummary(start, 4096, out);
    for (int value : out) ASSERT_EQ(value, 0);
  }

  // With the envelope cleared as well as the sums, silence leaves every sum at 0.
  // (Not decoding: the block must not extend the run and change the record.)
  bench.deck.decoding = false;
  bench.feed(silence(1));
  EXPECT_EQ(bench.analyzer->lastCandidate(), 999.9f);
  for (int lag = BeatAnalyzer::kMinLag; lag <= BeatAnalyzer::kMaxLag; ++lag) {
    ASSERT_EQ(Probe::correlationAtLag(*bench.analyzer, lag), 0) << lag;
  }
  // The earlier candidates still carry the local tempo; the track keeps its record.
  EXPECT_NEAR(bench.analyzer->localBpm(), 120.0f, 0.5f);
  EXPECT_EQ(bench.analyzer->trackInfo().snapshot(), before);
}

TEST(BeatAnalyzerTest, ResetStartsTheEstimateFromTheTrackTempo) {
  Bench bench;
  bench.feed(kickTrack(10 * kBlocksPerSecond, 22050));
  SharedTrackInfo& info = bench.analyzer->trackInfo();
  info.bpm = 100.0f;
  info.bpmConfidence = 0;

  bench.analyzer->reset();
  EXPECT_EQ(bench.analyzer->localBpm(), 100.0f);

  // The run goes on from the stored tempo as if it had been measured once.
  Probe::followRun(*bench.analyzer, 100.5f);
  EXPECT_FLOAT_EQ(info.bpm.load(), 100.25f);
  EXPECT_EQ(info.bpmConfidence.load(), 2);

  // The old candidates are gone: one block of silence decides alone.
  bench.feed(silence(1));
  EXPECT_EQ(bench.analyzer->localBpm(), 999.9f);
}

}  // namespace
}  // namespace mixotron
