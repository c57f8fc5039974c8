#include "mixer/deck/engine_thread.h"

#include "tests/deck/deck_rig.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace mixotron {
namespace {

using testing::DeckRig;
using testing::fixturePath;

// Waits, in real time, until `done` holds or about five seconds have passed.
template <typename Condition>
bool waitFor(Condition done) {
  for (int i = 0; i < 500 && !done(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

class EngineThreadTest : public testing::IsolatedTest {};

// The user-interface thread drives both decks with every kind of request while the
// real engine thread serves them. Under ThreadSanitizer this shows that decks and
// outputs share only atomic words.
TEST_F(EngineThreadTest, ServesRequestsFromAnotherThreadAndStopsByHandshake) {
  DeckRig rig(nullptr, 0);
  EngineThread engine;
  ASSERT_TRUE(engine.start(rig.deck(0), rig.deck(1)));
  EXPECT_TRUE(engine.running());

  rig.deck(0).requestLoad(fixturePath("tone_stereo_44k.mp3").string());
  rig.deck(1).requestLoad(fixturePath("beat_120bpm.mp3").string());
  ASSERT_TRUE(waitFor([&] { return rig.deck(0).duration.load() == 4; }));
  ASSERT_TRUE(waitFor([&] { return rig.deck(1).duration.load() > 0; }));
  ASSERT_TRUE(waitFor([&] { return rig.deck(1).queued.load() >= Deck::kDecodeAheadLimit; }));

  int summary[BeatAnalyzer::kSummaryLength];
  for (int round = 0; round < 20; ++round) {
    Deck& deck = rig.deck(round % 2);
    deck.play();
    deck.setPitch(4096 + 10 * round);
    deck.jump(round % 3 == 0 ? -2000 : 1500);
    deck.setVolume(200);
    deck.setCueVolume(100);
    deck.waveSummary(summary);
    deck.beatPhase();
    deck.nearestBeat(3);
    deck.effectiveBpm();
    deck.setCuePoint();
    if (round % 5 == 4) deck.cue();
    if (round == 10) deck.lockBpm();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  rig.deck(0).playFrom(0.5f);
  ASSERT_TRUE(waitFor([&] { return rig.deck(0).playing.load() == 1; }));
  rig.deck(0).requestLoad(fixturePath("tone_mono_44k.mp3").string());
  ASSERT_TRUE(waitFor([&] { return rig.deck(0).duration.load() == 3; }));

  engine.stop();
  EXPECT_FALSE(engine.running());
  EXPECT_EQ(rig.output(0).volume(), 200);
  EXPECT_EQ(rig.output(1).cueVolume(), 100);
}

TEST_F(EngineThreadTest, StopsAtOnceWhenAskedBeforeItsFirstVisit) {
  DeckRig rig(nullptr, 0);
  for (int i = 0; i < 20; ++i) {
    EngineThread engine;
    ASSERT_TRUE(engine.start(rig.deck(0), rig.deck(1)));
    engine.stop();
    engine.stop();  // a second stop is harmless
  }
}

}  // namespace
}  // namespace mixotron
