#include "mixer/surface/beat_sync.h"

#include "tests/deck/deck_rig.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/support/isolated_test.h"
#include "tests/surface/kick_onsets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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

    // Deck 1 must move back by its lead, to the nearest beat of deck 0.
    const int steps = beatAlignmentSteps(rig().deck(1), rig().deck(0));
    EXPECT_NEAR(steps * kBeatStepFrames, -nearestBeatDistance(offset), 3 * kBeatStepFrames);
    alignBeats(rig().deck(1), rig().deck(0));
    EXPECT_EQ(rig().deck(1).pendingJump.load(), steps * kBeatStepFrames);
    rig().run(10);
    const testing::PhaseError after = playAndMeasure(2000);
    EXPECT_GE(after.pairs, 3);
    EXPECT_LT(after.maxMs, 5.0);
  }
}

TEST_F(BeatSyncTest, FineAlignmentCorrectsOnlySmallOffsets) {
  // 153 steps of 36 frames are 125 ms.
  for (int offsetMs : {50, 110, 140, 200}) {
    SCOPED_TRACE(::testing::Message() << "deck 1 ahead by " << offsetMs << " ms");
    freshRig();
    const int offset = offsetMs * 441 / 10;
    ASSERT_NO_FATAL_FAILURE(playBothWithOffset(offset));
    const int steps = beatAlignmentSteps(rig().deck(1), rig().deck(0));
    const bool corrects = offsetMs < 125;
    EXPECT_EQ(std::abs(steps) < kFineAlignLimit, corrects) << steps << " steps";
    fineAlignBeats(rig().deck(1), rig().deck(0));
    EXPECT_EQ(rig().deck(1).pendingJump.load(), corrects ? steps * kBeatStepFrames : 0);
    rig().run(10);
    const testing::PhaseError after = playAndMeasure(1500);
    EXPECT_NEAR(after.meanMs, corrects ? 0.0 : offsetMs, 3.0);
  }
}

TEST_F(BeatSyncTest, JumpBeatJumpsOneBeatOntoTheOtherDecksBeat) {
  for (int offsetMs : {0, 40, -60}) {
    SCOPED_TRACE(::testing::Message() << "deck 1 ahead by " << offsetMs << " ms");
    freshRig();
    const int offset = offsetMs * 441 / 10;
    ASSERT_NO_FATAL_FAILURE(playBothWithOffset(offset));
    jumpBeat(rig().deck(1), rig().deck(0));
    // One beat (612 steps at 120 BPM, 22032 frames) plus the correction of the offset.
    EXPECT_NEAR(rig().deck(1).pendingJump.load(), kBeatFrames - offset, 3 * kBeatStepFrames);
    rig().run(10);
    const testing::PhaseError after = playAndMeasure(1500);
    EXPECT_GE(after.pairs, 2);
    EXPECT_LT(after.maxMs, 5.0);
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
