/*
 * Tests how the command layer turns controller actions into request words on two decks and calls
 * on the application. FakeCommandHost stands in for the application: it hands out the rig's decks
 * and logs every call that changes something as a string. The fixture loads two short tracks and
 * then clears all requests. Each test performs actions through MixerCommands and compares the
 * decks' request words and the host's log with what it expects. serve() lets the rig's engine take
 * up pending requests, which the pitch and light checks need before they read deck state; the last
 * test checks the action table itself.
 */
#include "mixer/surface/mixer_commands.h"

#include "mixer/deck/deck.h"
#include "tests/deck/deck_rig.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace mixotron {
namespace {

using testing::DeckRig;
using testing::fixturePath;

// The application as the command layer sees it, over two decks on a virtual clock;
// it records every call that is not a plain query.
class FakeCommandHost : public MixerCommandHost {
 public:
  // The host keeps only a reference, so the rig must be built before the host and outlive it, as
  // the fixture's member order ensures.
  explicit FakeCommandHost(DeckRig& rig) : rig_(rig) {}

  // With decksExist false every index gives null, which is how NothingHappensWithoutDecks takes
  // the decks away.
  Deck* deckAt(int index) const override { return decksExist ? &rig_.deck(index) : nullptr; }
  int activeDeckIndex() const override { return active; }
  // Changing `active` here makes later actions given deck -1 resolve to the newly selected deck.
  void selectDeck(int deck) override {
    active = deck;
    record("selectDeck " + std::to_string(deck));
  }
  void showPitch(int deck, int pitch) override {
    record("showPitch " + std::to_string(deck) + " " + std::to_string(pitch));
  }
  // Handed out by reference so the commands change the levels in place; the table test resets them
  // to 256 before each case.
  std::array<int, 2>& deckLevels() override { return levels; }
  void showLevels() override { record("showLevels"); }
  int& cueLevel() override { return cue; }
  int currentView() const override { return view; }
  void switchView(int v) override {
    view = v;
    record("switchView " + std::to_string(v));
  }
  // Always reports success, so a load never fails in these tests.
  bool loadSelectedEntry(int deck) override {
    record("load " + std::to_string(deck));
    return true;
  }
  void moveBrowserSelection(int lines) override { record("browse " + std::to_string(lines)); }
  void deleteBrowserSelection() override { record("deleteSelection"); }
  void mixNow() override { record("mixNow"); }
  void stopMix() override { record("stopMix"); }
  // Queries are not logged; tests set `mixing` and `recordingOn` directly to drive the MixNow and
  // Record lights.
  bool mixRunning() const override { return mixing; }
  void toggleRecording() override { record("toggleRecording"); }
  bool recording() const override { return recordingOn; }
  void openControllerLearn() override { record("learn"); }

  void record(std::string call) { calls.push_back(std::move(call)); }

  bool decksExist = true;
  int active = 0;
  std::array<int, 2> levels{256, 256};
  int cue = 256;
  int view = 0;
  bool mixing = false;
  bool recordingOn = false;
  std::vector<std::string> calls;

 private:
  DeckRig& rig_;
};

// What the decks were asked for: the request words a command leaves for the engine.
struct DeckRequests {
  // Zero in every field means nothing was requested, so an empty `{}` in the table expects an
  // untouched deck; the defaulted == compares all six fields.
  int transport = 0;
  int pitch = 0;
  int jump = 0;
  int volume = 0;
  float seek = 0.0f;
  int keyLock = 0;
  bool operator==(const DeckRequests&) const = default;
};

// gtest finds this through argument-dependent lookup and prints a mismatch field by field instead
// of as raw bytes.
void PrintTo(const DeckRequests& r, std::ostream* out) {
  *out << "{transport " << r.transport << ", pitch " << r.pitch << ", jump " << r.jump << ", volume "
       << r.volume << ", seek " << r.seek << ", keyLock " << r.keyLock << "}";
}

// A snapshot of the six request words in the field order of DeckRequests.
DeckRequests requestsOf(const Deck& d) {
  return {d.transportRequest.load(), d.pendingPitch.load(), d.pendingJump.load(),
          d.pendingVolume.load(),    d.pendingSeek.load(),  d.pendingKeyLock.load()};
}

// Puts each request word back to zero so the next case sees only the requests it made itself.
void clearRequests(Deck& d) {
  d.transportRequest.store(0);
  d.pendingPitch.store(0);
  d.pendingJump.store(0);
  d.pendingVolume.store(0);
  d.pendingSeek.store(0.0f);
  d.pendingKeyLock.store(0);
}

class MixerCommandsTest : public testing::IsolatedTest {
 protected:
  void SetUp() override {
    IsolatedTest::SetUp();
    // Levels then travel as request words, where the test can see them.
    rig.host.waveOut = true;
    // The two asserts below end the test at setup if either deck still reports position -1 after
    // loading.
    rig.load(0, fixturePath("beat_short_a.mp3"));
    rig.load(1, fixturePath("beat_short_b.mp3"));
    ASSERT_NE(rig.deck(0).position.load(), -1.0f);
    ASSERT_NE(rig.deck(1).position.load(), -1.0f);
    // Loading may leave requests and host calls behind; clearing them keeps them out of the first
    // case.
    clearAll();
  }

  void clearAll() {
    clearRequests(rig.deck(0));
    clearRequests(rig.deck(1));
    host.calls.clear();
  }

  // The engine serves what the commands asked for.
  void serve() { rig.run(5); }

  // Members are built in declaration order: rig, then the host that refers to it, then the
  // commands that refer to the host.
  DeckRig rig;
  FakeCommandHost host{rig};
  MixerCommands commands{host};
};

// Used as an action value to check that a NaN input changes nothing.
constexpr float kNoNumber = std::numeric_limits<float>::quiet_NaN();

// Worked values from the table: the pitch fader's ends give 3686 and 4506, which are 4096 times
// 0.9 and 1.1 rounded, and a value of 7 is clamped to the top. A fine step moves 8 (2 steps give
// 4112), a large step 102, a nudge step jumps 256 frames and a scratch step 72. Seek 0.25 is
// expected as 1.25. A level of 0.5 on deck 1 gives 129 and also resends deck 0's unchanged 256 as
// 257, so a volume word reads as level plus one.
TEST_F(MixerCommandsTest, EachActionReachesItsDeckOrHost) {
  struct Case {
    const char* what;
    MixerAction action;
    int deck;
    float value;
    DeckRequests deck0;
    DeckRequests deck1;
    std::vector<std::string> calls;
  };
  // Deck 1 is the active one; both decks hold a paused track at pitch 4096.
  const std::vector<Case> cases = {
      {"play", MixerAction::Play, 0, 1, {.transport = 1}, {}, {}},
      {"a released play button", MixerAction::Play, 0, 0, {}, {}, {}},
      {"play on the active deck", MixerAction::Play, -1, 1, {}, {.transport = 1}, {}},
      {"play on a deck there is not", MixerAction::Play, 2, 1, {}, {}, {}},
      {"play_pause on a paused deck", MixerAction::PlayPause, 1, 1, {}, {.transport = 1}, {}},
      {"pause", MixerAction::Pause, 0, 1, {.transport = -1}, {}, {}},
      {"play from cue", MixerAction::PlayFromCue, 1, 1, {}, {.transport = 1, .seek = 1.0f}, {}},
      {"pitch fader at its bottom", MixerAction::Pitch, 0, 0, {.pitch = 3686}, {}, {"showPitch 0 3686"}},
      {"pitch fader at its top", MixerAction::Pitch, 1, 1, {}, {.pitch = 4506}, {"showPitch 1 4506"}},
      {"pitch fader past its top", MixerAction::Pitch, 1, 7, {}, {.pitch = 4506}, {"showPitch 1 4506"}},
      {"pitch fader in the middle: the pitch it has", MixerAction::Pitch, 0, 0.5f, {}, {}, {}},
      {"two fine pitch steps", MixerAction::PitchStep, 0, 2, {.pitch = 4112}, {}, {"showPitch 0 4112"}},
      {"a large pitch step down", MixerAction::PitchLargeStep, 0, -1, {.pitch = 3994}, {}, {"showPitch 0 3994"}},
      {"pitch reset at normal speed", MixerAction::PitchReset, 0, 1, {}, {}, {}},
      {"nudge forward", MixerAction::PitchNudge, 0, 1, {.jump = 256}, {}, {}},
      {"nudge back two steps", MixerAction::PitchNudge, 1, -2, {}, {.jump = -512}, {}},
      {"scratch forward", MixerAction::Scratch, 0, 3, {.jump = 216}, {}, {}},
      {"scratch back", MixerAction::Scratch, 1, -1, {}, {.jump = -72}, {}},
      {"seek", MixerAction::Seek, 1, 0.25f, {}, {.transport = 1, .seek = 1.25f}, {}},
      {"deck level", MixerAction::Level, 1, 0.5f, {.volume = 257}, {.volume = 129}, {"stopMix", "showLevels"}},
      {"pad at its left corner", MixerAction::Pad, -1, 0, {.volume = 257}, {.volume = 1}, {"stopMix", "showLevels"}},
      {"pad at its right corner", MixerAction::Pad, -1, 1, {.volume = 1}, {.volume = 257}, {"stopMix", "showLevels"}},
      {"pad at the top: the levels it has", MixerAction::Pad, -1, 0.5f, {}, {}, {"stopMix"}},
      {"select deck", MixerAction::SelectDeck, 0, 1, {}, {}, {"selectDeck 0"}},
      {"switch deck", MixerAction::SwitchDeck, 0, 1, {}, {}, {"selectDeck 0"}},
      {"mix now", MixerAction::MixNow, 0, 1, {}, {}, {"mixNow"}},
      {"stop mix", MixerAction::StopMix, 0, 1, {}, {}, {"stopMix"}},
      {"load onto deck 0", MixerAction::Load, 0, 1, {}, {}, {"load 0"}},
      {"load onto the active deck", MixerAction::Load, -1, 1, {}, {}, {"load 1"}},
      {"browse down", MixerAction::Browse, 0, 3, {}, {}, {"browse 3"}},
      {"browse up", MixerAction::Browse, 0, -1, {}, {}, {"browse -1"}},
      {"browse without a step", MixerAction::Browse, 0, 0.2f, {}, {}, {}},
      {"delete the selection", MixerAction::DeleteSelection, 0, 1, {}, {}, {"deleteSelection"}},
      {"view 4", MixerAction::View, 0, 4, {}, {}, {"switchView 4"}},
      {"a view there is not", MixerAction::View, 0, 6, {}, {}, {}},
      {"a negative view", MixerAction::View, 0, -1, {}, {}, {}},
      {"key lock", MixerAction::KeyLock, 0, 1, {.keyLock = 2}, {}, {}},
      {"record", MixerAction::Record, 0, 1, {}, {}, {"toggleRecording"}},
      {"record released", MixerAction::Record, 0, 0, {}, {}, {}},
      {"a value that is no number", MixerAction::Level, 0, kNoNumber, {}, {}, {}},
      {"an action that is none", static_cast<MixerAction>(kMixerActionCount), 0, 1, {}, {}, {}},
  };
  // `active` and `levels` are reset for every case because the select and level cases change them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearAll();
    host.active = 1;
    host.levels = {256, 256};
    commands.perform(c.action, c.deck, c.value);
    EXPECT_EQ(requestsOf(rig.deck(0)), c.deck0);
    EXPECT_EQ(requestsOf(rig.deck(1)), c.deck1);
    EXPECT_EQ(host.calls, c.calls);
  }
}

// 0.5 of the cue fader gives 128 on the active deck's output; -3 is clamped to 0.
TEST_F(MixerCommandsTest, CueLevelGoesToTheActiveDeckAndIsKept) {
  host.active = 1;
  commands.perform(MixerAction::CueLevel, -1, 0.5f);
  EXPECT_EQ(host.cue, 128);
  EXPECT_EQ(rig.output(1).cueVolume(), 128);
  commands.perform(MixerAction::CueLevel, -1, -3.0f);
  EXPECT_EQ(host.cue, 0);
}

// The cue press requests a seek on deck 0 only; deck 1's seek word stays zero.
TEST_F(MixerCommandsTest, CuePressGoesToACueTarget) {
  commands.perform(MixerAction::Cue, 0, 1);
  EXPECT_NE(rig.deck(0).pendingSeek.load(), 0.0f);
  EXPECT_EQ(rig.deck(1).pendingSeek.load(), 0.0f);
}

// A toggle reads the pending request first, so two quick presses end with a pause request; once
// served, the deck's playing state decides.
TEST_F(MixerCommandsTest, PlayPauseFollowsTheNewestRequest) {
  commands.perform(MixerAction::PlayPause, 0, 1);
  EXPECT_EQ(rig.deck(0).transportRequest.load(), +1);
  // A second press before the engine started the deck pauses it again.
  commands.perform(MixerAction::PlayPause, 0, 1);
  EXPECT_EQ(rig.deck(0).transportRequest.load(), -1);
  commands.perform(MixerAction::PlayPause, 0, 1);
  serve();
  ASSERT_NE(rig.deck(0).playing.load(), 0);
  commands.perform(MixerAction::PlayPause, 0, 1);
  EXPECT_EQ(rig.deck(0).transportRequest.load(), -1);
}

// Bends move 164 from 4096 (4260 up, 3932 down) but stay within the fader's range: from 3700 down
// stops at 3686, from 4450 up at 4506. Releasing the bend restores the pitch the deck had before.
TEST_F(MixerCommandsTest, PitchBendReturnsToThePitchItLeft) {
  struct Case {
    MixerAction bend;
    int startPitch;
    int bentPitch;
  };
  for (const Case& c : {Case{MixerAction::PitchBendUp, 4096, 4260}, Case{MixerAction::PitchBendDown, 4096, 3932},
                        Case{MixerAction::PitchBendDown, 3700, 3686}, Case{MixerAction::PitchBendUp, 4450, 4506}}) {
    SCOPED_TRACE(c.startPitch);
    commands.setPitch(0, c.startPitch);
    serve();
    ASSERT_EQ(rig.deck(0).pitch.load(), c.startPitch);
    commands.perform(c.bend, 0, 1);
    serve();
    EXPECT_EQ(rig.deck(0).pitch.load(), c.bentPitch);
    EXPECT_TRUE(commands.isLit(c.bend, 0));
    commands.perform(c.bend, 0, 0);
    serve();
    EXPECT_EQ(rig.deck(0).pitch.load(), c.startPitch);
    EXPECT_FALSE(commands.isLit(c.bend, 0));
  }
}

// Releasing the direction that is not held must not undo the held bend.
TEST_F(MixerCommandsTest, ReleasingTheOtherBendLeavesTheHeldOneAlone) {
  commands.perform(MixerAction::PitchBendUp, 0, 1);
  serve();
  commands.perform(MixerAction::PitchBendDown, 0, 0);
  serve();
  EXPECT_EQ(rig.deck(0).pitch.load(), 4260);
  // Switching directions while held bends from the first pitch, not the bent one.
  commands.perform(MixerAction::PitchBendDown, 0, 1);
  serve();
  EXPECT_EQ(rig.deck(0).pitch.load(), 3932);
  commands.perform(MixerAction::PitchBendDown, 0, 0);
  serve();
  // Releasing after the switch returns to 4096, the pitch before the first bend.
  EXPECT_EQ(rig.deck(0).pitch.load(), 4096);
}

TEST_F(MixerCommandsTest, KeyLockTogglesFromTheNewestRequest) {
  // Two presses before serving: the second toggles the pending request (2) back to 1.
  commands.perform(MixerAction::KeyLock, 1, 1);
  commands.perform(MixerAction::KeyLock, 1, 1);
  EXPECT_EQ(rig.deck(1).pendingKeyLock.load(), 1);  // off again before it was served
  commands.perform(MixerAction::KeyLock, 1, 1);
  serve();
  EXPECT_TRUE(commands.isLit(MixerAction::KeyLock, 1));
  commands.perform(MixerAction::KeyLock, 1, 1);
  serve();
  EXPECT_FALSE(commands.isLit(MixerAction::KeyLock, 1));
}

// Deck -1 resolves to the active deck 1, and the release clears the scratching deck to -1.
TEST_F(MixerCommandsTest, ScratchTouchHoldsOneDeck) {
  host.active = 1;
  commands.perform(MixerAction::ScratchTouch, -1, 1);
  EXPECT_EQ(commands.scratchingDeck(), 1);
  EXPECT_TRUE(commands.isLit(MixerAction::ScratchTouch, 1));
  commands.perform(MixerAction::ScratchTouch, -1, 0);
  EXPECT_EQ(commands.scratchingDeck(), -1);
}

TEST_F(MixerCommandsTest, BeatJumpsGoOneBeatEachWay) {
  // Deck 0 holds a 120 BPM track: a beat is 22050 frames; the landing is corrected
  // to the other deck's beat by less than half a beat.
  commands.perform(MixerAction::BeatJumpForward, 0, 1);
  const int forward = rig.deck(0).pendingJump.load();
  clearAll();
  commands.perform(MixerAction::BeatJumpBackward, 0, 1);
  const int backward = rig.deck(0).pendingJump.load();
  EXPECT_GT(forward, 22050 / 2);
  EXPECT_LT(forward, 22050 * 3 / 2);
  EXPECT_LT(backward, -22050 / 2);
  EXPECT_GT(backward, -22050 * 3 / 2);
}

// With no decks, every per-deck action must stay dark. SelectDeck is skipped because its light
// follows the host's active index, which is still 0.
TEST_F(MixerCommandsTest, NothingHappensWithoutDecks) {
  host.decksExist = false;
  for (const MixerActionInfo& info : kMixerActions) {
    if (!info.takesDeck) continue;
    SCOPED_TRACE(std::string(info.name));
    commands.perform(info.action, 0, 1);
    if (info.action != MixerAction::SelectDeck) {
      EXPECT_FALSE(commands.isLit(info.action, 0));
    }
  }
  // Only what the host does itself reaches it.
  for (const std::string& call : host.calls) {
    // These are the calls the host serves without a deck: stopping the mix, loading and selecting.
    EXPECT_TRUE(call == "stopMix" || call == "load 0" || call == "selectDeck 0") << call;
  }
}

// SelectDeck is lit for the active deck and for -1, which resolves to it. The other lights follow
// deck state after serving, or the host's `mixing` and `recording` values.
TEST_F(MixerCommandsTest, LightsFollowTheDecksAndTheHost) {
  host.active = 1;
  EXPECT_FALSE(commands.isLit(MixerAction::Play, 0));
  EXPECT_TRUE(commands.isLit(MixerAction::SelectDeck, 1));
  EXPECT_TRUE(commands.isLit(MixerAction::SelectDeck, -1));
  EXPECT_FALSE(commands.isLit(MixerAction::SelectDeck, 0));
  EXPECT_FALSE(commands.isLit(MixerAction::SetCue, 0));
  commands.play(0);
  rig.run(200);
  EXPECT_TRUE(commands.isLit(MixerAction::Play, 0));
  EXPECT_TRUE(commands.isLit(MixerAction::PlayPause, 0));
  commands.setCue(0);
  EXPECT_TRUE(commands.isLit(MixerAction::SetCue, 0));
  commands.cue(0);  // stops the deck at its cue point
  serve();
  EXPECT_FALSE(commands.isLit(MixerAction::Play, 0));
  EXPECT_TRUE(commands.isLit(MixerAction::Cue, 0));
  host.mixing = true;
  host.recordingOn = true;
  EXPECT_TRUE(commands.isLit(MixerAction::MixNow, 0));
  EXPECT_TRUE(commands.isLit(MixerAction::Record, 0));
}

// Two decks at the same tempo: sync matches and aligns, its light stays on until
// the deck's pitch is moved by hand.
TEST_F(MixerCommandsTest, SyncLightsUntilThePitchIsMoved) {
  rig.load(0, fixturePath("beat_120bpm.mp3"));
  rig.load(1, fixturePath("beat_120bpm.mp3"));
  rig.deck(0).play();
  rig.deck(1).play();
  rig.run(3000);
  ASSERT_NEAR(rig.deck(1).analyzer().trackInfo().bpm.load(), 120.0f, 0.5f);
  clearAll();
  // Both decks play the same fixture, so the matched pitch stays within 2 of 4096 and the only
  // host call shows it.
  EXPECT_TRUE(commands.sync(1));
  const int matched = rig.deck(1).pendingPitch.load();
  EXPECT_NEAR(matched, 4096, 2);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"showPitch 1 " + std::to_string(matched)}));
  serve();
  EXPECT_TRUE(commands.isLit(MixerAction::Sync, 1));
  EXPECT_FALSE(commands.isLit(MixerAction::Sync, 0));
  // Moved by hand: off.
  commands.perform(MixerAction::PitchStep, 1, 3);
  serve();
  EXPECT_FALSE(commands.isLit(MixerAction::Sync, 1));
  // Synced again, then the other deck gets another track: off as well.
  ASSERT_TRUE(commands.sync(1));
  serve();
  ASSERT_TRUE(commands.isLit(MixerAction::Sync, 1));
  // A new track on the other deck also clears deck 1's sync light, once 3000 of running has let
  // its analysis settle.
  rig.load(0, fixturePath("beat_126bpm.mp3"));
  rig.run(3000);
  EXPECT_FALSE(commands.isLit(MixerAction::Sync, 1));
}

// Deck 1 plays silence and so has no tempo: sync returns false, leaves no request word and makes
// no host call.
TEST_F(MixerCommandsTest, SyncAgainstADeckWithoutATempoChangesNothing) {
  rig.load(1, fixturePath("silence.mp3"));
  clearAll();
  EXPECT_FALSE(commands.sync(0));
  commands.perform(MixerAction::Sync, 0, 1);
  EXPECT_EQ(requestsOf(rig.deck(0)), DeckRequests{});
  EXPECT_TRUE(host.calls.empty());
  EXPECT_FALSE(commands.isLit(MixerAction::Sync, 0));
}

// Each entry's action equals its index, so the table can be indexed by action. Names are unique,
// non-empty, lower case or underscore, and actionByName returns each entry's action. Lookup is
// case-sensitive: "Play" and the empty name find nothing.
TEST(MixerActionTable, NamesAreUniqueMappingWordsInDeclarationOrder) {
  std::set<std::string_view> names;
  for (int i = 0; i < kMixerActionCount; ++i) {
    const MixerActionInfo& info = kMixerActions[static_cast<size_t>(i)];
    SCOPED_TRACE(std::string(info.name));
    EXPECT_EQ(static_cast<int>(info.action), i);
    EXPECT_TRUE(names.insert(info.name).second);
    ASSERT_FALSE(info.name.empty());
    for (char ch : info.name) EXPECT_TRUE(std::islower(static_cast<unsigned char>(ch)) || ch == '_');
    EXPECT_EQ(actionByName(info.name), info.action);
  }
  EXPECT_EQ(actionByName("Play"), std::nullopt);
  EXPECT_EQ(actionByName(""), std::nullopt);
}

}  // namespace
}  // namespace mixotron
