// The automatic mix with key lock on both decks: the incoming deck's tempo is
// matched and its beats aligned as without key lock, measured on the audio both
// decks really played.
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

namespace mixotron {
namespace {

using testing::DeckRig;
using testing::fixturePath;

constexpr int kOutgoing = 0;
constexpr int kIncoming = 1;

struct PhaseCase {
  const char* outgoing;
  const char* incoming;
  const char* label;
  float outgoingBpm;
  float incomingBpm;
  // What the mix reaches: the stretcher reshapes each kick's rise, by a different
  // amount from beat to beat, and no jump can make two such rises coincide.
  double meanMs;
  double maxMs;
};
void PrintTo(const PhaseCase& c, std::ostream* out) { *out << c.label; }

struct MixPhase {
  testing::PhaseError error;
  int incomingPitch = 0;
};

// As the automatic mix's own measurement: the outgoing deck plays from its start,
// the incoming one waits 0.3 s into its track (off its beat) and is mixed in on
// the tenth beat of the outgoing one with Auto BPM on; here both are key-locked
// before they play. The error is measured from 0.6 s into the mix to its end.
MixPhase measureKeyLockedMix(const PhaseCase& c) {
  DeckRig rig;
  rig.host.autoBpmOn = true;
  rig.load(kOutgoing, fixturePath(c.outgoing));
  rig.load(kIncoming, fixturePath(c.incoming));
  for (int deck : {kOutgoing, kIncoming}) rig.deck(deck).setKeyLock(true);
  rig.run(2);
  EXPECT_EQ(rig.deck(kOutgoing).keyLock.load(), 1);
  EXPECT_EQ(rig.deck(kIncoming).keyLock.load(), 1);
  rig.deck(kIncoming).jump(13230);
  rig.deck(kOutgoing).play();
  rig.run(static_cast<int>(std::lround(10 * 60000.0 / c.outgoingBpm)));

  testing::RigMixConsole console(rig);
  const size_t mixStart = rig.output(kOutgoing).played().size() / 2;
  startMix(console, kIncoming);
  EXPECT_EQ(console.tempoMatches, 1);
  EXPECT_EQ(console.runMix(), 64);
  const size_t mixEnd = rig.output(kOutgoing).played().size() / 2;

  MixPhase result;
  result.error = testing::phaseErrorBetween(
      rig.output(kIncoming).played(), rig.output(kOutgoing).played(),
      mixStart + static_cast<size_t>(0.6 * 44100), mixEnd, 44100.0 * 60.0 / c.outgoingBpm);
  result.incomingPitch = rig.deck(kIncoming).pitch.load();
  return result;
}

class KeyLockedMixTest : public testing::IsolatedTest,
                         public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(KeyLockedMixTest, IncomingBeatsFallOnTheOutgoingDecksBeats) {
  const PhaseCase& c = GetParam();
  const MixPhase mix = measureKeyLockedMix(c);
  std::printf("key-locked mix %s: phase error mean %.2f ms, max %.2f ms over %d beats\n",
              c.label, mix.error.meanMs, mix.error.maxMs, mix.error.pairs);
  EXPECT_NEAR(mix.incomingPitch, 4096.0f * c.outgoingBpm / c.incomingBpm, 8.0f);
  EXPECT_GE(mix.error.pairs, 20);
  // The beats are placed to the frame where they start in the shifted audio
  // both decks play; what is left is the stretcher's own: it reshapes each kick's
  // attack, by up to about 6 ms beside the plain audio (KeyLockTest measures it),
  // so the later part of one stretched rise can lag another's.
  EXPECT_LT(mix.error.maxMs, c.maxMs);
  EXPECT_LT(mix.error.meanMs, c.meanMs);
}

INSTANTIATE_TEST_SUITE_P(
    Tempos, KeyLockedMixTest,
    ::testing::Values(
        PhaseCase{"beat_120bpm.mp3", "beat_126bpm.mp3", "126->120", 120.0f, 126.0f, 1.0, 2.0},
        PhaseCase{"beat_126bpm.mp3", "beat_120bpm.mp3", "120->126", 126.0f, 120.0f, 3.0, 10.0}),
    [](const ::testing::TestParamInfo<PhaseCase>& info) {
      std::string name = info.param.label;
      return name.replace(name.find("->"), 2, "_into_");
    });

}  // namespace
}  // namespace mixotron
