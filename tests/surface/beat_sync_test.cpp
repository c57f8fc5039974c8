#include "mixer/surface/beat_sync.h"

#include "tests/deck/deck_rig.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/support/isolated_test.h"
#include "mixer/deck/analysed_tempo.h"
#include "mixer/deck/track_info_cache.h"
#include "platform/decoder_handle.h"
#include "tests/surface/kick_onsets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace mixotron {
namespace {

using testing::DeckRig;
using testing::fixturePath;

constexpr int kBeatFrames = 22050;  // one beat of the 120 BPM fixture

class BeatSyncTest : public testing::IsolatedTest {
 protected:
  // Both decks play the 120 BPM fixture, started at the same moment, long enough
  // for both analyses to know the tempo; then deck 1 is moved `offsetFrames`
  // ahead (behind when negative).
  void playBothWithOffset(int offsetFrames) {
    rig().load(0, fixturePath("beat_120bpm.mp3"));
    rig().load(1, fixturePath("beat_120bpm.mp3"));
    rig().deck(0).play();
    rig().deck(1).play();
    rig().run(3000);
    ASSERT_NEAR(rig().deck(0).analyzer().trackInfo().bpm.load(), 120.0f, 0.5f);
    ASSERT_NEAR(rig().deck(1).analyzer().trackInfo().bpm.load(), 120.0f, 0.5f);
    if (offsetFrames != 0) rig().deck(1).jump(offsetFrames);
    rig().run(10);
  }

  // How far apart the decks' kicks are over the next `ms` of play.
  testing::PhaseError playAndMeasure(int ms) {
    const size_t first = rig().output(0).played().size() / 2;
    rig().run(ms);
    const size_t last = rig().output(0).played().size() / 2;
    return testing::phaseErrorBetween(rig().output(1).played(), rig().output(0).played(), first,
                                      last, kBeatFrames);
  }

  // The distance of `frames` from the nearest beat, -half to +half a beat.
  static int nearestBeatDistance(int frames) {
    const int beats = static_cast<int>(std::lround(static_cast<double>(frames) / kBeatFrames));
    return frames - beats * kBeatFrames;
  }

  // A fresh pair of decks, for the next case of a table.
  DeckRig& freshRig(size_t captureFrames = 44100 * 30) {
    rig_ = std::make_unique<DeckRig>(nullptr, captureFrames);
    return *rig_;
  }

  DeckRig& rig() { return *rig_; }

  std::unique_ptr<DeckRig> rig_ = std::make_unique<DeckRig>();
};

TEST_F(BeatSyncTest, AlignBeatsBringsTheBeatsTogether) {
  for (int offsetMs : {300, 120, -100, 30}) {
    SCOPED_TRACE(::testing::Message() << "deck 1 ahead by " << offsetMs << " ms");
    freshRig();
    const int offset = offsetMs * 441 / 10;
    ASSERT_NO_FATAL_FAILURE(playBothWithOffset(offset));
    const testing::PhaseError before = playAndMeasure(1500);
    const double expectedBefore = std::abs(nearestBeatDistance(offset)) / testing::kFramesPerMs;
    EXPECT_NEAR(before.meanMs, expectedBefore, 3.0);

    // Deck 1 must move back by its lead, to the nearest beat of deck 0: the
    // analysis's steps get within a few of them, the jump to the frame.
    const int steps = beatAlignmentSteps(rig().deck(1), rig().deck(0));
    EXPECT_NEAR(steps * kBeatStepFrames, -nearestBeatDistance(offset), 3 * kBeatStepFrames);
    alignBeats(rig().deck(1), rig().deck(0));
    EXPECT_NEAR(rig().deck(1).pendingJump.load(), -nearestBeatDistance(offset), 8);
    rig().run(10);
    const testing::PhaseError after = playAndMeasure(2000);
    EXPECT_GE(after.pairs, 3);
    EXPECT_LT(after.maxMs, 0.2);
  }
}

// Two decks a fraction of a millisecond apart: a fine alignment leaves them be;
// from a few tenths on it corrects them to the frame.
TEST_F(BeatSyncTest, FineAlignmentLeavesOffsetsNoOneHears) {
  for (int offsetFrames : {3, -6, 30}) {
    SCOPED_TRACE(::testing::Message() << "deck 1 ahead by " << offsetFrames << " frames");
    freshRig();
    ASSERT_NO_FATAL_FAILURE(playBothWithOffset(offsetFrames));
    const bool corrects = std::abs(offsetFrames) > 10;
    EXPECT_NEAR(beatAlignmentFrames(rig().deck(1), rig().deck(0)), -offsetFrames, 3);
    fineAlignBeats(rig().deck(1), rig().deck(0));
    EXPECT_EQ(rig().deck(1).pendingJump.load() != 0, corrects);
  }
}

TEST_F(BeatSyncTest, FineAlignmentCorrectsOnlySmallOffsets) {
  // 153 steps of 36 frames are 125 ms.
  for (int offsetMs : {50, 110, 140, 200}) {
    SCOPED_TRACE(::testing::Message() << "deck 1 ahead by " << offsetMs << " ms");
    freshRig();
    const int offset = offsetMs * 441 / 10;
    ASSERT_NO_FATAL_FAILURE(playBothWithOffset(offset));
    const bool corrects = offsetMs < 125;
    fineAlignBeats(rig().deck(1), rig().deck(0));
    EXPECT_NEAR(rig().deck(1).pendingJump.load(), corrects ? -offset : 0, 8);
    rig().run(10);
    const testing::PhaseError after = playAndMeasure(1500);
    EXPECT_NEAR(after.meanMs, corrects ? 0.0 : offsetMs, corrects ? 0.2 : 3.0);
  }
}

TEST_F(BeatSyncTest, BeatJumpsGoOneBeatEitherWayOntoTheOtherDecksBeat) {
  struct Case {
    int offsetMs;
    int beats;  // +1 forward, -1 back
  };
  for (const Case c : {Case{0, 1}, Case{40, 1}, Case{-60, 1}, Case{0, -1}, Case{40, -1},
                       Case{-60, -1}}) {
    SCOPED_TRACE(::testing::Message() << "deck 1 ahead by " << c.offsetMs << " ms, "
                                      << c.beats << " beat");
    freshRig();
    const int offset = c.offsetMs * 441 / 10;
    ASSERT_NO_FATAL_FAILURE(playBothWithOffset(offset));
    if (c.beats > 0) {
      jumpBeat(rig().deck(1), rig().deck(0));
    } else {
      jumpBeatBack(rig().deck(1), rig().deck(0));
    }
    // One beat plus the correction of the offset, to the frame either way.
    EXPECT_NEAR(rig().deck(1).pendingJump.load(), c.beats * kBeatFrames - offset, 8);
    // A playing deck keeps less than a beat of 120 BPM behind it (16 blocks at
    // least, 0.42 s), so a jump back is cut short there: only the forward jump is
    // heard landing on the beat.
    if (c.beats < 0) continue;
    rig().run(10);
    const testing::PhaseError after = playAndMeasure(1500);
    EXPECT_GE(after.pairs, 2);
    EXPECT_LT(after.maxMs, 0.2);
  }
}

TEST_F(BeatSyncTest, JumpBeatWithoutATempoJumpsAsIfAt120Bpm) {
  rig().load(0, fixturePath("beat_120bpm.mp3"));
  rig().load(1, fixturePath("silence.mp3"));
  rig().deck(0).play();
  rig().deck(1).play();
  rig().run(1000);
  ASSERT_EQ(rig().deck(1).analyzer().trackInfo().bpm.load(), 0.0f);
  jumpBeat(rig().deck(1), rig().deck(0));
  // No onset to land on: exactly 73500 / 120 steps, truncated.
  EXPECT_EQ(rig().deck(1).pendingJump.load(), 612 * kBeatStepFrames);
}

// The grid of the whole-track analysis (its first beat and tempo) placed in the
// deck's ring: with the first beat on the fixture's first kick, every grid beat
// is where a kick starts; with it half a beat later, half a beat from one; a
// record without an analysed tempo has no grid.
TEST_F(BeatSyncTest, TheAnalysedGridLiesWhereTheTracksBeatsAre) {
  const std::filesystem::path path = fixturePath("beat_120bpm.mp3");
  const uint32_t frames = testing::trackFrames(path);
  struct Case {
    int firstBeatFrame;
    int32_t confidence;
    bool grid;
    double fromKick;  // frames from the grid beat to the nearest kick's start
  };
  const Case cases[] = {{0, kAnalysedConfidence + 900, true, 0.0},
                        {kBeatFrames / 2, kAnalysedConfidence + 900, true, kBeatFrames / 2.0},
                        {0, 5000, false, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "first beat " << c.firstBeatFrame << ", confidence "
                                      << c.confidence);
    TrackInfoCache cache(true);
    platform::DecoderHandle handle;
    platform::decoder_input_new(handle.get(), path.c_str(), -1);
    platform::decoder_input_open(handle.get());
    TrackInfo info = cache.lookup(path.string(), platform::decoder_input_info(handle.get()).size);
    info.bpm = 120.0f;
    info.bpmConfidence = c.confidence;
    info.startPoint = static_cast<float>(c.firstBeatFrame) / static_cast<float>(frames);
    cache.store(info);
    rig_ = std::make_unique<DeckRig>(&cache);
    rig().load(0, path);
    rig().deck(0).play();
    rig().run(2300);  // into the fifth beat, on the sinc filter's lag-free path
    Deck& deck = rig().deck(0);
    const double heard = deck.heardFrame();
    const double grid = deck.gridBeatNear(heard + 3000);
    const double kick = deck.beatStartNear(grid - c.fromKick, 900, 900);
    rig_.reset();  // the decks store their records into the cache as they go
    ASSERT_EQ(!std::isnan(grid), c.grid);
    if (!c.grid) continue;
    // A grid beat is one of the track's: the nearest to a frame lies within half a beat.
    EXPECT_LE(std::abs(grid - (heard + 3000)), kBeatFrames / 2.0 + 1.0);
    ASSERT_FALSE(std::isnan(kick));
    // The kick fades in over 2 ms: its rise is traced back to within 5 ms of its
    // first frame; a ring frame placed in the wrong block would be 26 ms off.
    EXPECT_NEAR(kick + c.fromKick, grid + 100.0, 120.0);
  }
}

TEST_F(BeatSyncTest, MatchTempoUsesTheOtherDecksPlayingTempo) {
  struct Case {
    float own;
    float other;
    int otherPitch;
    bool matched;
    int pendingPitch;
  };
  const Case cases[] = {
      {126.0f, 120.0f, 4096, true, 3900},
      {120.0f, 126.0f, 4096, true, 4300},
      {126.0f, 120.0f, 4150, true, 3952},  // the other deck plays at 121.58 BPM
      {70.0f, 140.0f, 4096, true, 4096},   // double tempo is the same beat
      {126.0f, 0.0f, 4096, false, 0},      // the other deck has no tempo
      {126.0f, 999.9f, 4096, false, 0},    // none found there
      {0.0f, 120.0f, 4096, false, 0},      // this deck has none
      {100.0f, 128.0f, 4096, false, 0},    // more than +10 %
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.own << " to " << c.other << " at " << c.otherPitch);
    freshRig(0);
    rig().deck(1).setPitch(c.otherPitch);
    rig().run(2);
    // Decks without a track: nothing the analysis learns replaces these tempos.
    rig().deck(0).analyzer().trackInfo().bpm.store(c.own);
    rig().deck(1).analyzer().trackInfo().bpm.store(c.other);
    EXPECT_EQ(matchTempo(rig().deck(0), rig().deck(1)), c.matched);
    EXPECT_EQ(rig().deck(0).pendingPitch.load(), c.pendingPitch);
    EXPECT_EQ(rig().deck(0).needsBpmMatch.load(), !c.matched);
    rig().run(2);
    EXPECT_EQ(rig().deck(0).pitch.load(), c.matched ? c.pendingPitch : 4096);
  }
}

TEST_F(BeatSyncTest, MatchTempoOfAnalysedTracksPlaysThemAtTheSameTempo) {
  rig().load(0, fixturePath("beat_120bpm.mp3"));
  rig().load(1, fixturePath("beat_126bpm.mp3"));
  rig().deck(0).play();
  rig().deck(1).play();
  rig().run(3000);
  ASSERT_TRUE(matchTempo(rig().deck(1), rig().deck(0)));
  EXPECT_NEAR(rig().deck(1).pendingPitch.load(), 3900, 6);
  rig().run(2);
  EXPECT_NEAR(rig().deck(1).effectiveBpm(), rig().deck(0).effectiveBpm(), 0.1f);
  EXPECT_FALSE(rig().deck(1).needsBpmMatch.load());
}

}  // namespace
}  // namespace mixotron
