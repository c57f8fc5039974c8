/*
 * Checks TempoRange, which folds a measured tempo by doubling or halving it into the octave from
 * its lowest value to twice that, with a lowest of 0 leaving every tempo as found. The first test
 * traces fold case by case, and the second maps stored setting values through fromSetting. A
 * BeatAnalyzer fed a synthetic kick through a RangedDeck owner must show the folded tempo in both
 * localBpm and its trackInfo. The last test sets the range decks take at start-up and reads it
 * back through a deck that does not override tempoRange.
 */
#include "mixer/deck/tempo_range.h"

#include "common/settings.h"
#include "mixer/deck/beat_analyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace mixotron {
namespace {

TEST(TempoRangeTest, FoldsIntoTheOctaveBothEndsIncluded) {
  struct Case {
    int32_t lowest;
    float bpm;
    float shown;
  };
  // With lowest 70 the octave is 70 to 140. 34.9 doubles to 69.8, still below 70, and doubles
  // again to 139.6. With lowest 100, 420 halves to 210 and then to 105. 0, a negative tempo and
  // 999.9 pass through unchanged.
  const Case cases[] = {
      {0, 174.0f, 174.0f},     // off: as found
      {0, 43.5f, 43.5f},
      {70, 174.0f, 87.0f},
      {70, 140.0f, 140.0f},    // the top end stays
      {70, 70.0f, 70.0f},      // and so does the bottom
      {70, 34.9f, 139.6f},     // doubled twice
      {80, 174.0f, 87.0f},
      {90, 174.0f, 174.0f},
      {90, 87.0f, 174.0f},
      {60, 121.0f, 60.5f},
      {100, 99.0f, 198.0f},
      {100, 420.0f, 105.0f},   // halved twice
      {70, 0.0f, 0.0f},        // no tempo
      {70, 999.9f, 999.9f},    // none found
      {70, -5.0f, -5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lowest << " " << c.bpm);
    EXPECT_FLOAT_EQ(TempoRange{c.lowest}.fold(c.bpm), c.shown);
  }
  // NaN equals nothing, so EXPECT_FLOAT_EQ cannot test it; fold must hand NaN back rather than a
  // number.
  EXPECT_TRUE(std::isnan(TempoRange{70}.fold(NAN)));
}

TEST(TempoRangeTest, StoredSettingNamesAnOfferedRangeOrNone) {
  for (const uint32_t choice : kTempoRangeChoices) {
    EXPECT_EQ(TempoRange::fromSetting(choice).lowest, static_cast<int32_t>(choice));
  }
  // Values outside kTempoRangeChoices give lowest 0. These include the largest unsigned value and
  // one with only the top bit set, which is negative as an int32_t.
  for (const uint32_t odd : {1u, 65u, 120u, 0xFFFFFFFFu, 0x80000000u}) {
    EXPECT_EQ(TempoRange::fromSetting(odd).lowest, 0) << odd;
  }
}

// The deck's detector shows its tempo in the range its owner gives.
class RangedDeck : public BeatAnalyzerOwner {
 public:
  TempoRange range;
  bool isDecoding() const override { return true; }
  float blockPosition(int) const override { return 0.5f; }
  bool optimizedBeatDetection() const override { return true; }
  TempoRange tempoRange() const override { return range; }
};

// A bass drum at every beat of 147 BPM: 18000 frames a beat.
std::vector<int16_t> kickBlock(int64_t& frame) {
  std::vector<int16_t> block(BeatAnalyzer::kBlockSamples);
  for (int i = 0; i < BeatAnalyzer::kBlockFrames; ++i, ++frame) {
    // frame % 18000 restarts the decaying 60 Hz hit every 18000 frames. At 44100 frames a second
    // that is 44100 * 60 / 18000 = 147 beats a minute.
    const double t = static_cast<double>(frame % 18000) / 44100.0;
    const double sample = 24000.0 * std::exp(-t / 0.05) * std::sin(2.0 * std::numbers::pi * 60.0 * t);
    block[2 * i] = block[2 * i + 1] = static_cast<int16_t>(sample);
  }
  return block;
}

TEST(TempoRangeTest, DeckDetectorFoldsWhatItShowsAndStores) {
  for (const int32_t lowest : {0, 60, 100}) {
    SCOPED_TRACE(lowest);
    RangedDeck deck;
    deck.range = TempoRange{lowest};
    BeatAnalyzer analyzer(deck);
    int64_t frame = 0;
    for (int block = 0; block < 1200; ++block) analyzer.feed(kickBlock(frame).data());
    // 147 needs no folding with lowest 0 and lies inside 100 to 200. With lowest 60 the octave is
    // 60 to 120, so it halves to 73.5.
    const float expected = lowest == 60 ? 73.5f : 147.0f;
    EXPECT_NEAR(analyzer.localBpm(), expected, 0.5f);
    EXPECT_NEAR(analyzer.trackInfo().bpm.load(), expected, 0.5f);
  }
}

TEST(TempoRangeTest, DecksFollowTheRangeSetAtStartUp) {
  struct PlainDeck : BeatAnalyzerOwner {
    bool isDecoding() const override { return true; }
    float blockPosition(int) const override { return 0.5f; }
    bool optimizedBeatDetection() const override { return true; }
  } deck;
  // PlainDeck does not override tempoRange, so it reads the range set here. Resetting to an empty
  // TempoRange afterwards leaves later tests with no folding.
  setShownTempoRange(TempoRange{60});
  EXPECT_EQ(deck.tempoRange().lowest, 60);
  setShownTempoRange(TempoRange{});
  EXPECT_EQ(deck.tempoRange().lowest, 0);
}

}  // namespace
}  // namespace mixotron
