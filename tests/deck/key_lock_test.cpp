// Key lock: the pitch fader changes the tempo and leaves the key, and the deck
// still says truly which frame is heard.
#include "tests/deck/deck_rig.h"
#include "tests/deck/largest_step.h"
#include "tests/deck/tone_frequency.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/support/isolated_test.h"
#include "tests/surface/kick_onsets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace mixotron {
namespace {

using testing::DeckRig;
using testing::fixturePath;
using testing::largestStep;

class KeyLockTest : public testing::IsolatedTest {};

void setKeyLock(DeckRig& rig, int deck, bool on) {
  rig.deck(deck).setKeyLock(on);
  rig.run(3);  // served after any other request of the deck
  ASSERT_EQ(rig.deck(deck).keyLock.load(), on ? 1 : 0);
}

// The tone fixture (440 Hz left, 660 Hz right) played at a pitch: with key lock
// the tones stay where they are, without it they move with the speed.
TEST_F(KeyLockTest, KeyLockKeepsTheToneWhileThePitchMovesTheTempo) {
  struct Case {
    int pitch;
    bool keyLock;
  };
  const Case cases[] = {{4424, true}, {4424, false}, {3768, true}, {3768, false}, {4096, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pitch " << c.pitch << ", key lock " << c.keyLock);
    DeckRig rig(nullptr, 44100 * 2);
    rig.load(0, fixturePath("tone_stereo_44k.mp3"));
    rig.deck(0).setPitch(c.pitch);
    setKeyLock(rig, 0, c.keyLock);
    rig.run(5);
    rig.deck(0).play();
    rig.run(1500);

    const double speed = c.pitch / 4096.0;
    const double shift = c.keyLock ? 1.0 : speed;
    const auto& played = rig.output(0).played();
    // Half a second in, for half a second: the deck plays steadily there.
    EXPECT_NEAR(testing::toneFrequency(played, 22050, 22050, 0), 440.0 * shift, 0.5);
    EXPECT_NEAR(testing::toneFrequency(played, 22050, 22050, 1), 660.0 * shift, 0.75);
    // The tempo follows the pitch either way: the deck moved through its track
    // at its speed.
    const double heard = rig.deck(0).position.load() * rig.deck(0).trackFrames.load();
    EXPECT_NEAR(heard, 1.5 * 44100 * speed, 1152 + 50);
  }
}

// The frames heard of each deck at the same moment, and how far apart their
// kicks are.
struct TwoDecks {
  int mostFramesApart = 0;
};

// The frame of its track a deck says is heard: its block's place in the track and
// how far into the block it is.
double heardFrame(const Deck& deck) {
  return static_cast<double>(deck.position.load()) * deck.trackFrames.load() +
         deck.playPos.load() % Deck::kBlockFrames;
}

void compareDecks(DeckRig& rig, int milliseconds, TwoDecks& result) {
  for (int ms = 0; ms < milliseconds; ++ms) {
    rig.run(1);
    const long apart = std::lround(std::abs(heardFrame(rig.deck(0)) - heardFrame(rig.deck(1))));
    result.mostFramesApart = std::max(result.mostFramesApart, static_cast<int>(apart));
  }
}

// Two decks play the same beat track at the same pitch, from the same moment;
// deck 1 is key-locked. Whatever the DJ does to both, they stay together: in the
// frames each deck says it plays and in the kicks a listener hears.
TEST_F(KeyLockTest, AKeyLockedDeckIsHeardWhereItSaysItIs) {
  DeckRig rig(nullptr, 44100 * 12);
  rig.load(0, fixturePath("beat_120bpm.mp3"));
  rig.load(1, fixturePath("beat_120bpm.mp3"));
  for (int deck : {0, 1}) rig.deck(deck).setPitch(4424);
  setKeyLock(rig, 1, true);
  rig.run(2);
  const size_t start = rig.output(0).played().size() / 2;
  ASSERT_EQ(start, rig.output(1).played().size() / 2);
  for (int deck : {0, 1}) rig.deck(deck).play();

  TwoDecks seen;
  const auto both = [&](auto action) {
    action(rig.deck(0));
    action(rig.deck(1));
  };
  compareDecks(rig, 2000, seen);
  both([](Deck& deck) { deck.setPitch(3900); });  // slower, mid-track
  compareDecks(rig, 2000, seen);
  both([](Deck& deck) { deck.jump(-20000); });  // back into the ring
  compareDecks(rig, 1500, seen);
  both([](Deck& deck) { deck.pause(); });
  compareDecks(rig, 300, seen);
  both([](Deck& deck) { deck.play(); });  // on from where it stopped
  compareDecks(rig, 1500, seen);
  both([](Deck& deck) { deck.playFrom(0.25f); });  // a seek while playing
  compareDecks(rig, 1500, seen);
  setKeyLock(rig, 1, false);
  compareDecks(rig, 700, seen);
  setKeyLock(rig, 1, true);
  compareDecks(rig, 1500, seen);

  // The stretcher's delay (~1300 frames) is taken out: both count the same frame
  // as heard, give or take the rounding of the output's count.
  EXPECT_LE(seen.mostFramesApart, 8);
  const size_t end = rig.output(0).played().size() / 2;
  const testing::PhaseError error = testing::phaseErrorBetween(
      rig.output(0).played(), rig.output(1).played(), start, end, 44100.0 * 60 / 120 / 1.08);
  std::printf("key-locked beside plain: kicks %.2f ms apart on average, %.2f ms at most, "
              "over %d kicks\n",
              error.meanMs, error.maxMs, error.pairs);
  // The stretcher smears a kick's attack over its short window, so a key-locked
  // kick is found a few milliseconds off now and then; without its delay taken
  // out they would all be 29 ms late.
  EXPECT_GE(error.pairs, 20);
  EXPECT_LT(error.maxMs, 8.0);
  EXPECT_LT(error.meanMs, 2.5);
}

// Switched on and off while a tone plays at +8 %, on interpolated and whole-frame
// outputs: no click, and the tone is where key lock says it is in between. A
// resend of the queued audio may itself skip up to two frames there (the pending
// count is rounded), so a step of up to three times the steady tone's largest one
// is no click. Without the blend, the plain and the shifted tone meet at any
// phase: steps of 10000 and more.
TEST_F(KeyLockTest, SwitchingWhilePlayingIsSmooth) {
  for (bool interpolated : {true, false}) {
    SCOPED_TRACE(::testing::Message() << "interpolated " << interpolated);
    DeckRig rig(nullptr, 44100 * 2);
    rig.output(0).setInterpolated(interpolated);
    rig.load(0, fixturePath("tone_stereo_44k.mp3"));
    rig.deck(0).setPitch(4424);
    rig.run(5);
    rig.deck(0).play();
    rig.run(400);
    const size_t switchedOn = rig.output(0).played().size() / 2;
    setKeyLock(rig, 0, true);
    rig.run(597);
    const size_t switchedOff = rig.output(0).played().size() / 2;
    setKeyLock(rig, 0, false);
    rig.run(500);

    const auto& played = rig.output(0).played();
    EXPECT_NEAR(testing::toneFrequency(played, switchedOn + 4410, 17640, 0), 440.0, 0.5);
    EXPECT_NEAR(testing::toneFrequency(played, switchedOff + 4410, 13230, 0), 475.2, 0.5);
    for (int channel : {0, 1}) {
      // The largest step of the steady tone, plain and key-locked.
      const int steady = std::max(largestStep(played, switchedOn - 8820, 6615, channel),
                                  largestStep(played, switchedOff - 8820, 6615, channel));
      for (size_t at : {switchedOn, switchedOff}) {
        SCOPED_TRACE(::testing::Message() << "channel " << channel << ", frame " << at);
        EXPECT_LE(largestStep(played, at - 2205, 6615, channel), 3 * steady);
      }
    }
  }
}

}  // namespace
}  // namespace mixotron
