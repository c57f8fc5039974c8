#include "mixer/surface/beat_sync.h"

#include "mixer/deck/deck.h"

#include <cstdlib>

namespace mixotron {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// The other deck's beat phase seen at this deck's speed.
int phaseAtOwnPitch(const Deck& deck, const Deck& other) {
  const int otherPitch = other.pitch.load(kRelaxed);
  if (otherPitch == 0) return 0;
  return static_cast<int>(static_cast<long long>(other.beatPhase()) * deck.pitch.load(kRelaxed) /
                          otherPitch);
}

}  // namespace

bool matchTempo(Deck& deck, const Deck& other) {
  if (!deck.matchBpm(other.effectiveBpm())) return false;
  deck.needsBpmMatch.store(false, kRelaxed);
  return true;
}

int beatAlignmentSteps(const Deck& deck, const Deck& other) {
  return deck.nearestBeat(phaseAtOwnPitch(deck, other));
}

void alignBeats(Deck& deck, const Deck& other) {
  deck.jump(beatAlignmentSteps(deck, other) * kBeatStepFrames);
}

void fineAlignBeats(Deck& deck, const Deck& other) {
  const int steps = beatAlignmentSteps(deck, other);
  if (std::abs(steps) < kFineAlignLimit) deck.jump(steps * kBeatStepFrames);
}

void jumpBeat(Deck& deck, const Deck& other) {
  float bpm = deck.analyzer().trackInfo().bpm.load(kRelaxed);
  // An unknown or absurd tempo jumps as if the track ran at 120 BPM.
  if (!(bpm >= 1.0f && bpm <= 999.0f)) bpm = 120.0f;
  const int beatSteps = static_cast<int>(73500.0f / bpm);
  const int steps = deck.nearestBeat(beatSteps + phaseAtOwnPitch(deck, other));
  deck.jump((beatSteps + steps) * kBeatStepFrames);
}

}  // namespace mixotron
