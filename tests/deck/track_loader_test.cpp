#include "mixer/deck/track_loader.h"

#include "platform/mp3_decoder.h"
#include "tests/deck/deck_rig.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/support/isolated_test.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace mixotron {
namespace {

using testing::DeckRig;
using testing::fixturePath;

// Decks with the loader attached but no loader thread: the test opens the files
// itself, at the moment it chooses, with serveOnce.
class TrackLoaderTest : public testing::IsolatedTest {
 protected:
  TrackLoaderTest() { rig.loader.attach(rig.deck(0), rig.deck(1)); }

  void loadAndSettle(int deck, const char* fixture) {
    rig.deck(deck).requestLoad(fixturePath(fixture).string());
    rig.run(1);
    ASSERT_TRUE(rig.loader.serveOnce());
    rig.run(150);
  }
  static bool allSilent(const std::vector<int16_t>& frames) {
    return std::all_of(frames.begin(), frames.end(), [](int16_t s) { return s == 0; });
  }

  DeckRig rig;
};

// Until the loader has opened the new file the deck is silent, shows a pending
// load, and keeps the requests that came with it for the new track.
TEST_F(TrackLoaderTest, DeckWaitsSilentlyUntilTheLoaderHasOpenedItsFile) {
  Deck& deck = rig.deck();
  loadAndSettle(0, "tone_stereo_44k.mp3");
  ASSERT_EQ(deck.duration.load(), 4);
  deck.play();
  rig.run(300);
  ASSERT_FALSE(allSilent(rig.output().played()));

  deck.requestLoad(fixturePath("beat_120bpm.mp3").string());
  deck.play();
  deck.setPitch(4200);
  rig.run(1);
  rig.output().clearPlayed();
  rig.run(200);
  EXPECT_TRUE(deck.loadPending());
  EXPECT_EQ(deck.playing.load(), 0);
  EXPECT_TRUE(allSilent(rig.output().played()));
  EXPECT_EQ(deck.duration.load(), 4);  // still the previous track's
  EXPECT_EQ(deck.pitch.load(), 4096);  // the pitch waits for the new track

  ASSERT_TRUE(rig.loader.serveOnce());
  EXPECT_FALSE(rig.loader.serveOnce());  // one open per load
  rig.run(5);
  EXPECT_FALSE(deck.loadPending());
  EXPECT_EQ(deck.duration.load(), 24);
  EXPECT_EQ(deck.playing.load(), 1);
  EXPECT_EQ(deck.pitch.load(), 4200);
  EXPECT_EQ(rig.host.notices[0].load(), NOTICE_NONE);
}

// A load asked for while an older one is still opening wins: the older file is
// opened but never played. The deck is destroyed with a third load still waiting
// for the loader, which must free what it holds.
TEST_F(TrackLoaderTest, NewerLoadSupersedesOneStillOpening) {
  Deck& deck = rig.deck();
  deck.requestLoad(fixturePath("tone_stereo_44k.mp3").string());
  rig.run(1);
  deck.requestLoad(fixturePath("tone_mono_44k.mp3").string());
  ASSERT_TRUE(rig.loader.serveOnce());  // the stereo tone
  rig.run(5);
  EXPECT_TRUE(deck.loadPending());
  EXPECT_EQ(deck.duration.load(), -1);

  ASSERT_TRUE(rig.loader.serveOnce());  // the mono tone
  rig.run(150);
  EXPECT_FALSE(deck.loadPending());
  EXPECT_EQ(deck.duration.load(), 3);
  EXPECT_EQ(deck.queued.load(), Deck::kDecodeAheadLimit);
  EXPECT_EQ(rig.host.notices[0].load(), NOTICE_NONE);

  deck.requestLoad(fixturePath("beat_120bpm.mp3").string());
  rig.run(1);
}

// A file that cannot be opened leaves an empty deck: nothing of the previous
// track plays on, although its decoder was the one in use.
TEST_F(TrackLoaderTest, FileThatFailsToOpenEmptiesTheDeck) {
  Deck& deck = rig.deck();
  loadAndSettle(0, "tone_stereo_44k.mp3");
  deck.play();
  rig.run(100);
  deck.requestLoad((tempDir() / "gone.mp3").string());
  deck.play();
  rig.run(1);
  ASSERT_TRUE(rig.loader.serveOnce());
  rig.run(1);
  rig.output().clearPlayed();
  rig.run(300);
  EXPECT_FALSE(deck.loadPending());
  EXPECT_EQ(rig.host.notices[0].load(), NOTICE_OPEN_FAILED);
  EXPECT_EQ(deck.duration.load(), -1);
  EXPECT_EQ(deck.position.load(), -1.0f);
  EXPECT_EQ(deck.decoding.load(), 0);
  EXPECT_TRUE(allSilent(rig.output().played()));
}

// An input that takes seconds to open a file, as a USB stick or a network share
// may.
constexpr auto kSlowOpen = std::chrono::milliseconds(4000);
int openSlowly(const char* path) {
  std::this_thread::sleep_for(kSlowOpen);
  return ::open(path, O_RDONLY | O_CLOEXEC);
}

// The engine steps run in real time here, and the devices play what real time
// says they play. Deck 0 plays while deck 1 loads a file that takes longer to
// open than deck 0 has queued (2.9 s): deck 0 never runs dry, because the engine
// leaves the opening to the loader thread.
TEST_F(TrackLoaderTest, PlayingDeckNeverRunsDryWhileTheOtherOpensSlowly) {
  rig.loader.detach();
  rig.load(0, fixturePath("beat_120bpm.mp3"));  // opened within the step
  rig.deck(0).play();
  rig.run(10);
  platform::DecoderInputModule slow;
  platform::file_input_module_register(&slow);
  slow.openFile = &openSlowly;
  rig.deck(1).useInputModule(slow);
  rig.loader.attach(rig.deck(0), rig.deck(1));
  ASSERT_TRUE(rig.loader.start());

  using Clock = std::chrono::steady_clock;
  const auto begin = Clock::now();
  rig.deck(1).requestLoad(fixturePath("tone_stereo_44k.mp3").string());
  long long framesPlayed = 0;
  int leastQueued = Deck::kRingFrames;
  while (rig.deck(1).loadPending() && Clock::now() - begin < 4 * kSlowOpen) {
    rig.decks[0]->engineStep();
    rig.decks[1]->engineStep();
    const std::chrono::duration<double> elapsed = Clock::now() - begin;
    const auto due = static_cast<long long>(elapsed.count() * Deck::kFramesPerSecond);
    const int frames = static_cast<int>(due - framesPlayed);
    leastQueued = std::min(leastQueued, rig.deck(0).queued.load() - frames);
    rig.outputs[0]->advance(frames);
    rig.outputs[1]->advance(frames);
    framesPlayed = due;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  rig.loader.stop();
  EXPECT_FALSE(rig.deck(1).loadPending());
  EXPECT_EQ(rig.deck(1).duration.load(), 4);
  EXPECT_GT(framesPlayed, kSlowOpen.count() * 44);  // the open did take its time
  EXPECT_GT(leastQueued, 0) << "deck 0 ran dry";
  EXPECT_EQ(rig.deck(0).playing.load(), 1);
}

}  // namespace
}  // namespace mixotron
