/*
 * Checks how a tempo analysis reaches a track's record and stays there. TrackTempoAnalyzer::fill
 * copies a found tempo, a confidence and a first beat into a TrackInfo, and leaves the record
 * alone when nothing was found or the user fixed the tempo. isAnalysedConfidence tells an analysed
 * confidence from a deck's own estimates and from the user's fixed value. A deck's BeatAnalyzer,
 * fed synthetic kicks, must keep an analysed or fixed tempo but replace one a deck measured. The
 * record must also survive storing in a TrackInfoCache file, reading back, and a deck decoding the
 * track.
 */
#include "mixer/deck/analysed_tempo.h"
#include "mixer/deck/beat_analyzer.h"
#include "mixer/deck/track_tempo_analyzer.h"

#include "tests/deck/deck_rig.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

namespace mixotron {
namespace {

using testing::DeckRig;
using testing::fixturePath;

constexpr int32_t kUserFixed = TrackInfo::kUserFixedConfidence;

TrackTempoAnalyzer& sharedAnalyzer() {
  // One analyzer, built on first call, is shared by every test here that runs analyze.
  static TrackTempoAnalyzer analyzer;
  return analyzer;
}

// Builds a result that counts as both opened and found, so fill takes its values.
TrackTempoAnalyzer::Result foundTempo(float bpm, double confidence, float firstBeat) {
  TrackTempoAnalyzer::Result result;
  result.opened = true;
  result.found = true;
  result.bpm = bpm;
  result.confidence = confidence;
  result.firstBeatPosition = firstBeat;
  return result;
}

TEST(TempoAnalysisRecordTest, FillsTempoConfidenceAndFirstBeatUnlessTheUserFixedTheTempo) {
  TrackInfo played;  // what a deck learnt while playing the track
  played.sizeKey = 1234;
  played.nameSum = 99;
  played.bpm = 63.5f;
  played.bpmConfidence = 800;
  played.startPoint = 0.1f;
  played.endPoint = 0.9f;
  played.cuePoint = 0.3f;
  played.peakMax = 5000;

  TrackInfo analysed = played;
  TrackTempoAnalyzer::fill(foundTempo(127.25f, 0.876, 0.02f), analysed);
  EXPECT_EQ(analysed.bpm, 127.25f);
  // The test expects a confidence of 0.876 to land 876 above kAnalysedConfidence.
  EXPECT_EQ(analysed.bpmConfidence, kAnalysedConfidence + 876);
  EXPECT_TRUE(isAnalysedConfidence(analysed.bpmConfidence));
  EXPECT_EQ(analysed.startPoint, 0.02f);
  // What the analysis does not measure stays as the deck left it.
  EXPECT_EQ(analysed.endPoint, 0.9f);
  EXPECT_EQ(analysed.cuePoint, 0.3f);
  EXPECT_EQ(analysed.peakMax, 5000);
  EXPECT_EQ(analysed.sizeKey, 1234u);

  TrackInfo nothingFound = played;
  TrackTempoAnalyzer::Result none;
  none.opened = true;
  TrackTempoAnalyzer::fill(none, nothingFound);
  // A result that opened but found nothing must leave every field as it was.
  EXPECT_EQ(nothingFound, played);

  TrackInfo fixedByHand = played;
  fixedByHand.bpmConfidence = kUserFixed;
  TrackInfo afterwards = fixedByHand;
  TrackTempoAnalyzer::fill(foundTempo(127.25f, 1.0, 0.02f), afterwards);
  // Even a confidence of 1.0 does not override a tempo the user fixed.
  EXPECT_EQ(afterwards, fixedByHand);
}

TEST(TempoAnalysisRecordTest, AnalysedConfidenceIsTellable) {
  EXPECT_FALSE(isAnalysedConfidence(0));
  EXPECT_FALSE(isAnalysedConfidence(11500));  // a long run of a deck's estimates
  EXPECT_TRUE(isAnalysedConfidence(kAnalysedConfidence));
  // Both ends of the range, kAnalysedConfidence and kAnalysedConfidence +
  // kAnalysedConfidenceSteps, count as analysed.
  EXPECT_TRUE(isAnalysedConfidence(kAnalysedConfidence + kAnalysedConfidenceSteps));
  EXPECT_FALSE(isAnalysedConfidence(kUserFixed));
}

// A stub owner that always reports decoding and a block position of 0.05, so any start point the
// detector sets itself shows up as 0.05.
class PlayingDeck : public BeatAnalyzerOwner {
 public:
  bool isDecoding() const override { return true; }
  float blockPosition(int) const override { return 0.05f; }
  bool optimizedBeatDetection() const override { return true; }
  TempoRange tempoRange() const override { return {}; }
};

// A minute of a bass drum at 147 BPM (18000 frames a beat) through a deck's detector.
void playKicks(BeatAnalyzer& analyzer) {
  std::vector<int16_t> block(BeatAnalyzer::kBlockSamples);
  int64_t frame = 0;
  for (int b = 0; b < 2400; ++b) {
    for (int i = 0; i < BeatAnalyzer::kBlockFrames; ++i, ++frame) {
      // t is the time since the latest kick and restarts every 18000 frames: 44100 * 60 / 18000
      // gives 147 beats a minute.
      const double t = static_cast<double>(frame % 18000) / 44100.0;
      const double sample =
          24000.0 * std::exp(-t / 0.05) * std::sin(2.0 * std::numbers::pi * 60.0 * t);
      // Each block is interleaved stereo, with the same sample written to both channels.
      block[2 * i] = block[2 * i + 1] = static_cast<int16_t>(sample);
    }
    analyzer.feed(block.data());
  }
}

TEST(TempoAnalysisRecordTest, DeckDetectorKeepsAnAnalysedTempoAndFirstBeat) {
  struct Case {
    const char* name;
    int32_t confidence;
    bool kept;
  };
  const Case cases[] = {
      {"analysed", kAnalysedConfidence + 500, true},
      {"analysed, unsure", kAnalysedConfidence, true},
      {"fixed by hand", kUserFixed, true},
      {"measured by a deck", 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayingDeck deck;
    BeatAnalyzer analyzer(deck);
    TrackInfo record;
    record.sizeKey = 1;
    record.bpm = 100.0f;
    record.bpmConfidence = c.confidence;
    record.startPoint = 0.25f;
    analyzer.trackInfo().assign(record);
    // reset runs after the record is assigned; the kept cases show that it leaves the record's
    // tempo in place.
    analyzer.reset();
    playKicks(analyzer);
    const TrackInfo after = analyzer.trackInfo().snapshot();
    if (c.kept) {
      EXPECT_EQ(after.bpm, 100.0f);
      EXPECT_EQ(after.bpmConfidence, c.confidence);
    } else {
      EXPECT_NEAR(after.bpm, 147.0f, 0.5f);
    }
    // The first beat the analysis put there stays; a deck's own start moves.
    if (isAnalysedConfidence(c.confidence)) {
      EXPECT_EQ(after.startPoint, 0.25f);
    } else {
      // This branch covers the user-fixed case too, because kUserFixed is not an analysed
      // confidence: that tempo is kept, but its start point moves to the stub's 0.05.
      EXPECT_EQ(after.startPoint, 0.05f);
    }
  }
}

class TempoAnalysisFileTest : public testing::IsolatedTest {};

TEST_F(TempoAnalysisFileTest, StoredAnalysisIsWhatADeckLoadsAndKeeps) {
  const auto file = fixturePath("beat_120bpm.mp3");
  TrackInfoCache cache(tempDir() / "Mixotron.idb", true, 2048260);
  // The lookup key is the path together with the file size narrowed to 32 bits, so the same size
  // must be given on the second lookup.
  const uint32_t size = static_cast<uint32_t>(std::filesystem::file_size(file));
  const TrackTempoAnalyzer::Result result = sharedAnalyzer().analyze(file.string());
  ASSERT_TRUE(result.found);
  EXPECT_NEAR(result.bpm, 120.0f, 0.05f);
  TrackInfo record = cache.lookup(file.string(), size);
  // The cache's record for the file is filled in, not a fresh one, so any fields the cache already
  // holds carry through to the store.
  TrackTempoAnalyzer::fill(result, record);
  cache.store(record);
  ASSERT_TRUE(cache.save());

  // Read back from the file, as the next run of the mixer would.
  TrackInfoCache reread(tempDir() / "Mixotron.idb", true, 2048261);
  const TrackInfo stored = reread.lookup(file.string(), size);
  EXPECT_EQ(stored.bpm, result.bpm);
  EXPECT_TRUE(isAnalysedConfidence(stored.bpmConfidence));
  EXPECT_EQ(stored.startPoint, result.firstBeatPosition);

  // A deck that loads and decodes the whole track keeps the analysed record.
  DeckRig rig(&reread, 0);
  rig.load(0, file, 5);
  rig.run(3000);
  const TrackInfo onDeck = rig.deck().analyzer().trackInfo().snapshot();
  EXPECT_EQ(onDeck.bpm, stored.bpm);
  EXPECT_EQ(onDeck.bpmConfidence, stored.bpmConfidence);
  EXPECT_EQ(onDeck.startPoint, stored.startPoint);
}

TEST_F(TempoAnalysisFileTest, BadFilesGiveNoTempoCleanly) {
  writeBytes("notes.mp3", "not music at all, only words in a file named like a track");
  // The first 2.5 s of a track: too little to tell a tempo from.
  {
    std::ifstream whole(fixturePath("beat_120bpm.mp3"), std::ios::binary);
    std::vector<char> head(20000);
    whole.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream cut("cut.mp3", std::ios::binary);
    // gcount writes only the bytes actually read, so a fixture shorter than 20000 bytes still
    // gives a valid truncated copy.
    cut.write(head.data(), whole.gcount());
  }
  struct Case {
    std::filesystem::path file;
    bool opened;
  };
  const Case cases[] = {
      {"notes.mp3", false},
      {"missing.mp3", false},
      {"cut.mp3", true},
      {fixturePath("silence.mp3"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    const TrackTempoAnalyzer::Result result = sharedAnalyzer().analyze(c.file.string());
    EXPECT_EQ(result.opened, c.opened);
    // An error text is expected exactly when the file failed to open.
    EXPECT_EQ(result.error.empty(), c.opened);
    EXPECT_FALSE(result.found);
    TrackInfo record;
    record.bpm = 88.0f;
    TrackTempoAnalyzer::fill(result, record);
    // Whatever the failure, fill must leave the prior tempo of 88 untouched.
    EXPECT_EQ(record.bpm, 88.0f);
  }
}

}  // namespace
}  // namespace mixotron
