#include "mixer/surface/auto_mix.h"

#include "tests/deck/deck_rig.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/support/isolated_test.h"
#include "tests/surface/kick_onsets.h"
#include "tests/surface/rig_mix_console.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace mixotron {
namespace {

using testing::DeckRig;
using testing::fixturePath;
using testing::RigMixConsole;

constexpr int kOutgoing = 0;
constexpr int kIncoming = 1;

class AutoMixTest : public testing::IsolatedTest {};

// What a step should leave, by the mix's timeline.
struct Levels {
  int tick;
  int incoming;
  int outgoing;
};

// Incoming faded in by 16 a step up to step 16 (3.2 s); outgoing full up to step
// 48, then down by 16 a step to 0 at step 64 (12.8 s). A short mix goes on from
// step 16 with step 48, so it ends after 33 steps (6.6 s).
std::vector<Levels> expectedTimeline(bool shortMix) {
  std::vector<Levels> steps;
  for (int tick = 1; tick <= 64; ++tick) {
    if (shortMix && tick > 16 && tick < 48) continue;
    steps.push_back({tick, tick <= 16 ? 16 * tick : 256, tick >= 48 ? (64 - tick) * 16 : 256});
  }
  return steps;
}

// The outgoing deck plays the 120 BPM fixture, the incoming one is loaded.
void prepareMix(DeckRig& rig, const char* incomingFile = "beat_120bpm.mp3") {
  rig.load(kOutgoing, fixturePath("beat_120bpm.mp3"));
  rig.load(kIncoming, fixturePath(incomingFile));
  rig.deck(kOutgoing).play();
  rig.run(300);
}

TEST_F(AutoMixTest, LevelsFollowTheTimelineStepByStep) {
  for (bool shortMix : {false, true}) {
    SCOPED_TRACE(shortMix ? "short mix" : "long mix");
    DeckRig rig(nullptr, 0);
    prepareMix(rig);
    RigMixConsole console(rig);
    console.active = kIncoming;  // so that the move to the outgoing deck shows
    console.shortMixOn = shortMix;

    startMix(console, kIncoming);
    EXPECT_TRUE(console.timerRunning);
    EXPECT_TRUE(console.mixShownRunning);
    EXPECT_EQ(console.incoming(), kIncoming);
    EXPECT_EQ(console.tick(), 0);
    EXPECT_EQ(console.levels[kIncoming], 0);
    EXPECT_EQ(console.levels[kOutgoing], 256);
    rig.run(5);
    EXPECT_EQ(rig.deck(kIncoming).playing.load(), 1);
    EXPECT_EQ(rig.output(kIncoming).volume(), 0);

    std::vector<Levels> seen;
    std::vector<int> activeDeck;
    const int steps = console.runMix([&] {
      seen.push_back({console.tick(), console.levels[kIncoming], console.levels[kOutgoing]});
      activeDeck.push_back(console.active);
      // Each deck was told its level.
      EXPECT_EQ(rig.output(kIncoming).volume(), console.levels[kIncoming]);
      EXPECT_EQ(rig.output(kOutgoing).volume(), console.levels[kOutgoing]);
    });

    const std::vector<Levels> expected = expectedTimeline(shortMix);
    ASSERT_EQ(steps, static_cast<int>(expected.size()));  // 64 steps = 12.8 s, 33 = 6.6 s
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(seen[i].tick, expected[i].tick) << "step " << i + 1;
      EXPECT_EQ(seen[i].incoming, expected[i].incoming) << "step " << i + 1;
      EXPECT_EQ(seen[i].outgoing, expected[i].outgoing) << "step " << i + 1;
      // The outgoing deck becomes the active one at 3.2 s.
      EXPECT_EQ(activeDeck[i], i + 1 < 16 ? kIncoming : kOutgoing) << "step " << i + 1;
    }
    EXPECT_EQ(console.selections, (std::vector<std::pair<int, int>>{{16, kOutgoing}}));
    // Aligned once at the first step, finely at every step after: the incoming deck
    // while it fades in, the outgoing deck after.
    EXPECT_EQ(console.alignments, (std::vector<std::pair<int, int>>{{1, kIncoming}}));
    ASSERT_EQ(console.fineAlignments.size(), expected.size() - 1);
    for (size_t i = 1; i < expected.size(); ++i) {
      EXPECT_EQ(console.fineAlignments[i - 1],
                std::make_pair(expected[i].tick, expected[i].tick <= 16 ? kIncoming : kOutgoing));
    }
    EXPECT_FALSE(console.timerRunning);
    EXPECT_FALSE(console.mixShownRunning);
    // Auto Mix off: nothing is loaded or ended, the outgoing deck plays on silently.
    EXPECT_TRUE(console.playlistLoads.empty());
    rig.run(500);
    EXPECT_EQ(rig.deck(kOutgoing).playing.load(), 1);
    EXPECT_EQ(rig.output(kOutgoing).volume(), 0);
    EXPECT_EQ(rig.output(kIncoming).volume(), 256);
  }
}

TEST_F(AutoMixTest, AtTheEndTheOutgoingDeckGetsTheNextTrackOrIsEnded) {
  struct Case {
    const char* name;
    bool autoMix;
    bool playlistHasNext;
    int playlistLoads;
    int playing;        // the outgoing deck after the mix
    bool ended;         // its position is -1
    int duration;       // its track's whole seconds
  };
  const Case cases[] = {
      {"next playlist entry", true, true, 1, 0, false, 8},  // beat_short_b, paused at its start
      {"empty playlist", true, false, 1, 0, true, 24},
      {"auto mix off", false, true, 0, 1, false, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeckRig rig(nullptr, 0);
    rig.host.autoMixOn = c.autoMix;
    prepareMix(rig);
    RigMixConsole console(rig);
    console.shortMixOn = true;
    if (c.playlistHasNext) console.playlist.push_back(fixturePath("beat_short_b.mp3"));
    startMix(console, kIncoming);
    EXPECT_EQ(console.runMix(), 33);
    rig.run(300);
    EXPECT_EQ(static_cast<int>(console.playlistLoads.size()), c.playlistLoads);
    if (c.playlistLoads > 0) {
      EXPECT_EQ(console.playlistLoads[0], kOutgoing);
    }
    const Deck& outgoing = rig.deck(kOutgoing);
    EXPECT_EQ(outgoing.playing.load(), c.playing);
    EXPECT_EQ(outgoing.position.load() == -1.0f, c.ended);
    EXPECT_EQ(outgoing.duration.load(), c.duration);
    EXPECT_EQ(console.levels[kOutgoing], 0);
    // The incoming deck plays on, full.
    EXPECT_EQ(rig.deck(kIncoming).playing.load(), 1);
    EXPECT_EQ(console.levels[kIncoming], 256);
  }
}

enum class DeckState { Empty, Paused, Playing, Ended };

const char* stateName(DeckState state) {
  switch (state) {
    case DeckState::Empty: return "empty";
    case DeckState::Paused: return "paused";
    case DeckState::Playing: return "playing";
    case DeckState::Ended: return "ended";
  }
  return "?";
}

void putDeckIn(DeckRig& rig, int deck, DeckState state) {
  if (state == DeckState::Empty) return;
  rig.load(deck, fixturePath("beat_short_a.mp3"));
  if (state == DeckState::Playing) rig.deck(deck).play();
  if (state == DeckState::Ended) rig.deck(deck).endTrack();
  rig.run(5);
}

TEST_F(AutoMixTest, AnOutgoingTrackThatEndsFirstEndsTheMixAtFullLevel) {
  struct Case {
    const char* name;
    bool autoMix;
    int endedDeck;
    bool mixEnds;
  };
  const Case cases[] = {
      {"outgoing deck, Auto Mix on", true, kOutgoing, true},
      {"incoming deck", true, kIncoming, false},
      {"Auto Mix off", false, kOutgoing, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeckRig rig(nullptr, 0);
    rig.host.autoMixOn = c.autoMix;
    prepareMix(rig);
    RigMixConsole console(rig);
    startMix(console, kIncoming);
    ASSERT_TRUE(console.timerRunning);
    for (int step = 0; step < 3; ++step) {
      rig.run(kMixStepMs);
      mixStep(console);
    }
    ASSERT_EQ(console.levels[kIncoming], 48);
    trackEndedDuringMix(console, c.endedDeck);
    EXPECT_EQ(console.timerRunning, !c.mixEnds);
    EXPECT_EQ(console.levels[kIncoming], c.mixEnds ? 256 : 48);
    EXPECT_EQ(console.levels[kOutgoing], c.mixEnds ? 0 : 256);
    EXPECT_EQ(console.mixShownRunning, !c.mixEnds);
  }
}

TEST_F(AutoMixTest, MixPointStartsNothingUnlessTheOtherDeckPlaysAndThisOneWaitsLoaded) {
  struct Case {
    DeckState outgoing;
    DeckState incoming;
  };
  const Case cases[] = {
      {DeckState::Playing, DeckState::Playing},  // already playing
      {DeckState::Playing, DeckState::Empty},
      {DeckState::Playing, DeckState::Ended},    // no position: nothing to play
      {DeckState::Paused, DeckState::Paused},    // the other deck is stopped
      {DeckState::Empty, DeckState::Paused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("outgoing ") + stateName(c.outgoing) + ", incoming " +
                 stateName(c.incoming));
    DeckRig rig(nullptr, 0);
    rig.host.autoBpmOn = true;
    putDeckIn(rig, kOutgoing, c.outgoing);
    putDeckIn(rig, kIncoming, c.incoming);
    const int incomingWasPlaying = rig.deck(kIncoming).playing.load();
    RigMixConsole console(rig);
    startMix(console, kIncoming);
    EXPECT_FALSE(console.timerRunning);
    EXPECT_FALSE(console.mixShownRunning);
    EXPECT_EQ(console.levels[kIncoming], 256);
    EXPECT_EQ(console.levelRedraws, 0);
    EXPECT_EQ(console.tempoMatches, 0);
    rig.run(10);
    EXPECT_EQ(rig.deck(kIncoming).playing.load(), incomingWasPlaying);
    EXPECT_EQ(rig.output(kIncoming).volume(), 256);
  }
}

TEST_F(AutoMixTest, RepeatedMixPointsStartOneMix) {
  DeckRig rig(nullptr, 0);
  prepareMix(rig);
  RigMixConsole console(rig);
  startMix(console, kIncoming);
  console.runMix({}, 3);
  ASSERT_EQ(console.tick(), 3);
  // The engine keeps posting the mix point until it has started the deck.
  startMix(console, kIncoming);
  EXPECT_EQ(console.tick(), 3);
  EXPECT_EQ(console.levels[kIncoming], 48);
  EXPECT_TRUE(console.timerRunning);
}

TEST_F(AutoMixTest, TempoIsMatchedAtTheStartOnlyWithAutoBpmAndWhenTheLoadDidNotMatchIt) {
  struct Case {
    bool autoBpm;
    bool needsMatch;
    int matches;
  };
  const Case cases[] = {{true, true, 1}, {false, true, 0}, {true, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "auto bpm " << c.autoBpm << ", needs match "
                                      << c.needsMatch);
    DeckRig rig(nullptr, 0);
    prepareMix(rig, "beat_126bpm.mp3");
    rig.host.autoBpmOn = c.autoBpm;
    rig.deck(kIncoming).needsBpmMatch = c.needsMatch;
    RigMixConsole console(rig);
    startMix(console, kIncoming);
    EXPECT_EQ(console.tempoMatches, c.matches);
    console.runMix({}, 1);
    // The beats are aligned in any case.
    EXPECT_EQ(console.alignments, (std::vector<std::pair<int, int>>{{1, kIncoming}}));
  }
}

TEST_F(AutoMixTest, MixNowActsByTheStateOfBothDecks) {
  enum class Effect { Nothing, PlayOther, PlayActive, MixIntoActive, MixIntoOther };
  struct Row {
    DeckState active;
    DeckState other;
    Effect effect;
  };
  const Row rows[] = {
      {DeckState::Paused, DeckState::Paused, Effect::PlayOther},
      {DeckState::Empty, DeckState::Paused, Effect::PlayOther},
      {DeckState::Paused, DeckState::Empty, Effect::PlayActive},
      {DeckState::Empty, DeckState::Empty, Effect::Nothing},
      {DeckState::Paused, DeckState::Playing, Effect::MixIntoActive},
      {DeckState::Empty, DeckState::Playing, Effect::Nothing},
      {DeckState::Playing, DeckState::Paused, Effect::MixIntoOther},
      {DeckState::Playing, DeckState::Empty, Effect::Nothing},
      {DeckState::Playing, DeckState::Playing, Effect::Nothing},
  };
  for (int active : {0, 1}) {
    const int other = 1 - active;
    for (const Row& row : rows) {
      SCOPED_TRACE(::testing::Message() << "active deck " << active << " "
                                        << stateName(row.active) << ", other "
                                        << stateName(row.other));
      DeckRig rig(nullptr, 0);
      putDeckIn(rig, active, row.active);
      putDeckIn(rig, other, row.other);
      RigMixConsole console(rig);
      console.active = active;
      const int wasPlaying[2] = {rig.deck(0).playing.load(), rig.deck(1).playing.load()};
      mixNow(console);
      rig.run(10);

      const bool mixes = row.effect == Effect::MixIntoActive || row.effect == Effect::MixIntoOther;
      EXPECT_EQ(console.timerRunning, mixes);
      if (mixes) {
        const int incoming = row.effect == Effect::MixIntoActive ? active : other;
        EXPECT_EQ(console.incoming(), incoming);
        EXPECT_EQ(console.levels[incoming], 0);
        EXPECT_EQ(console.levels[1 - incoming], 256);
      }
      const bool startsActive =
          row.effect == Effect::PlayActive || row.effect == Effect::MixIntoActive;
      const bool startsOther =
          row.effect == Effect::PlayOther || row.effect == Effect::MixIntoOther;
      EXPECT_EQ(rig.deck(active).playing.load(), startsActive ? 1 : wasPlaying[active]);
      EXPECT_EQ(rig.deck(other).playing.load(), startsOther ? 1 : wasPlaying[other]);
    }
  }
}

TEST_F(AutoMixTest, MixNowDuringAMixStopsItWhereItStands) {
  DeckRig rig(nullptr, 0);
  putDeckIn(rig, 0, DeckState::Playing);
  putDeckIn(rig, 1, DeckState::Paused);
  RigMixConsole console(rig);
  console.active = 0;
  mixNow(console);  // starts a mix into deck 1
  ASSERT_TRUE(console.timerRunning);
  console.runMix({}, 5);
  ASSERT_EQ(console.levels[1], 80);

  mixNow(console);
  EXPECT_FALSE(console.timerRunning);
  EXPECT_TRUE(console.mixShownRunning);  // the button keeps its pushed look until redrawn
  rig.run(1000);
  EXPECT_EQ(rig.deck(0).playing.load(), 1);
  EXPECT_EQ(rig.deck(1).playing.load(), 1);
  EXPECT_EQ(rig.output(0).volume(), 256);
  EXPECT_EQ(rig.output(1).volume(), 80);
  EXPECT_EQ(console.tick(), 5);
}

// ---- Beats of the two decks during a mix, measured in the audio they played ----

// The measurement itself: in the decoded fixtures it finds every kick, one beat
// apart, the first one at the start of the track.
TEST_F(AutoMixTest, KickOnsetsOfTheBeatFixturesAreOneBeatApart) {
  struct Fixture {
    const char* name;
    double beatFrames;
    int beats;
  };
  const Fixture fixtures[] = {
      {"beat_120bpm.mp3", 22050, 48},   {"beat_126bpm.mp3", 21000, 50},
      {"beat_short_a.mp3", 22050, 17}, {"beat_short_b.mp3", 21339, 17},
      {"beat_short_c.mp3", 21000, 18},
  };
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    const std::vector<int16_t> frames = testing::decodeWhole(fixturePath(f.name));
    EXPECT_NEAR(frames.size() / 2.0, f.beats * f.beatFrames, 1152);
    const std::vector<double> kicks = testing::kickOnsets(frames, 0, frames.size() / 2);
    ASSERT_EQ(static_cast<int>(kicks.size()), f.beats);
    EXPECT_LT(kicks[0], 0.01 * 44100);
    for (size_t i = 1; i < kicks.size(); ++i) {
      EXPECT_NEAR(kicks[i] - kicks[i - 1], f.beatFrames, 10.0) << "kick " << i;
    }
  }
}

struct PhaseCase {
  const char* outgoing;
  const char* incoming;
  const char* label;
  float outgoingBpm;
  float incomingBpm;
};

struct MixPhase {
  testing::PhaseError error;
  int incomingPitch = 0;
};

// The outgoing deck plays from its start; the incoming one waits cued 0.3 s into
// its track (off its beat) and is mixed in on the tenth beat of the outgoing one,
// with Auto BPM on, driven as the application's timer drives it. The error is
// measured from the third step on (the first alignment has been heard) to the end
// of the mix.
MixPhase measureMix(const PhaseCase& c, bool aligning) {
  DeckRig rig;
  rig.host.autoBpmOn = true;
  rig.load(kOutgoing, fixturePath(c.outgoing));
  rig.load(kIncoming, fixturePath(c.incoming));
  rig.deck(kIncoming).jump(13230);
  rig.deck(kOutgoing).play();
  // Ten beats of the outgoing track: the mix starts on one of its beats.
  rig.run(static_cast<int>(std::lround(10 * 60000.0 / c.outgoingBpm)));
  // The tempos are known before the mix.
  EXPECT_NEAR(rig.deck(kOutgoing).analyzer().trackInfo().bpm.load(), c.outgoingBpm, 0.5f);
  EXPECT_NEAR(rig.deck(kIncoming).analyzer().trackInfo().bpm.load(), c.incomingBpm, 0.5f);

  RigMixConsole console(rig);
  console.aligning = aligning;
  const size_t mixStart = rig.output(kOutgoing).played().size() / 2;
  startMix(console, kIncoming);
  EXPECT_EQ(console.tempoMatches, 1);
  EXPECT_EQ(console.runMix(), 64);
  const size_t mixEnd = rig.output(kOutgoing).played().size() / 2;

  const double beatFrames = 44100.0 * 60.0 / c.outgoingBpm;
  const auto firstMeasured = mixStart + static_cast<size_t>(0.6 * 44100);
  MixPhase result;
  result.error = testing::phaseErrorBetween(rig.output(kIncoming).played(),
                                            rig.output(kOutgoing).played(), firstMeasured,
                                            mixEnd, beatFrames);
  result.incomingPitch = rig.deck(kIncoming).pitch.load();
  return result;
}

void PrintTo(const PhaseCase& c, std::ostream* out) { *out << c.label; }

class MixPhaseTest : public AutoMixTest, public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(MixPhaseTest, IncomingBeatsFallOnTheOutgoingDecksBeats) {
  const PhaseCase& c = GetParam();
  const MixPhase unaligned = measureMix(c, false);
  const MixPhase aligned = measureMix(c, true);
  std::printf("phase error %s: mean %.2f ms, max %.2f ms over %d beats "
              "(without alignment: mean %.1f ms, max %.1f ms)\n",
              c.label, aligned.error.meanMs, aligned.error.maxMs, aligned.error.pairs,
              unaligned.error.meanMs, unaligned.error.maxMs);
  RecordProperty("phase_error_mean_ms", std::to_string(aligned.error.meanMs));
  RecordProperty("phase_error_max_ms", std::to_string(aligned.error.maxMs));
  RecordProperty("phase_error_unaligned_mean_ms", std::to_string(unaligned.error.meanMs));

  // The tempo was matched: 4096 x outgoing tempo / incoming tempo.
  EXPECT_NEAR(aligned.incomingPitch, 4096.0f * c.outgoingBpm / c.incomingBpm, 8.0f);
  // Enough kicks heard together for the figures to mean something.
  EXPECT_GE(aligned.error.pairs, 20);
  EXPECT_GE(unaligned.error.pairs, 20);
  // Without the alignments the decks stay about 200 ms apart: the measurement sees it.
  EXPECT_GT(unaligned.error.meanMs, 100.0);
  // To the frame, the output's lag at the incoming deck's pitch included.
  EXPECT_LT(aligned.error.maxMs, 1.5);
  EXPECT_LT(aligned.error.meanMs, 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Tempos, MixPhaseTest,
    ::testing::Values(PhaseCase{"beat_120bpm.mp3", "beat_120bpm.mp3", "120->120", 120.0f, 120.0f},
                      PhaseCase{"beat_120bpm.mp3", "beat_126bpm.mp3", "126->120", 120.0f, 126.0f},
                      PhaseCase{"beat_126bpm.mp3", "beat_120bpm.mp3", "120->126", 126.0f, 120.0f}),
    [](const ::testing::TestParamInfo<PhaseCase>& info) {
      std::string name = info.param.label;
      return name.replace(name.find("->"), 2, "_into_");
    });

}  // namespace
}  // namespace mixotron
