#include "mixer/surface/beat_sync.h"

#include "mixer/deck/deck.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace mixotron {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// Where the start of a beat is looked for around the beat analysis's onset. The
// analysis puts an onset where its filter starts to cover the beat, so the beat
// starts up to a filter's length (113 steps, 92 ms) after it, and a few
// milliseconds before it at most. Around a beat of the analysed grid, whose tempo
// may drift from the track's by a few milliseconds over a long track, 20 ms
// either way.
constexpr int kOnsetReachBefore = 16 * kBeatStepFrames;  // 13 ms
constexpr int kOnsetReachAfter = 120 * kBeatStepFrames;  // 98 ms
constexpr int kGridReach = 24 * kBeatStepFrames;
// A fine alignment leaves offsets below this many frames (0.2 ms) alone: no
// listener hears them, and every jump restarts the output.
constexpr int kFineAlignDeadBand = 9;

// The other deck's beat phase seen at this deck's speed.
int phaseAtOwnPitch(const Deck& deck, const Deck& other) {
  const int otherPitch = other.pitch.load(kRelaxed);
  if (otherPitch == 0) return 0;
  return static_cast<int>(static_cast<long long>(other.beatPhase()) * deck.pitch.load(kRelaxed) /
                          otherPitch);
}

// Ring frames from `from` forward to `to`, the shorter way round, signed.
double ringDistance(double from, double to) {
  double distance = std::fmod(to - from, static_cast<double>(Deck::kRingFrames));
  if (distance > Deck::kRingFrames / 2) distance -= Deck::kRingFrames;
  if (distance < -Deck::kRingFrames / 2) distance += Deck::kRingFrames;
  return distance;
}

// The start of the beat whose onset the analysis put at ring frame `onset`: the
// beat of the whole-track analysis's grid nearest it when the track has one and
// a beat rises there (the analysis of the whole track knows better which
// onsets are beats), else the one that follows the onset; NaN when no beat
// rises near it. Measured on the audio as heard (`heard`), or on the deck's
// ring.
double beatStart(const Deck& deck, double onset, bool heard) {
  const auto startNear = [&](double around, int before, int after) {
    return heard ? deck.heardBeatStartNear(around, before, after)
                 : deck.beatStartNear(around, before, after);
  };
  const double grid = deck.gridBeatNear(onset);
  if (!std::isnan(grid)) {
    const double start = startNear(grid, kGridReach, kGridReach);
    if (!std::isnan(start)) return start;
  }
  return startNear(onset, kOnsetReachBefore, kOnsetReachAfter);
}

// As the beat analysis sees it, in whole steps: the jump that puts this deck's
// onset `beats` beats (`beatSteps` steps each) after the one nearest the other
// deck's next onset.
int alignmentStepsFrames(const Deck& deck, const Deck& other, int beats, int beatSteps) {
  const int shift = beats * beatSteps;
  return (shift + deck.nearestBeat(shift + phaseAtOwnPitch(deck, other))) * kBeatStepFrames;
}

// A track's beat in steps of the deck's ring, from its tempo (120 BPM when it has
// none).
int beatLengthSteps(const Deck& deck) {
  float bpm = deck.analyzer().trackInfo().bpm.load(kRelaxed);
  if (!(bpm >= 1.0f && bpm <= 999.0f)) bpm = 120.0f;
  return static_cast<int>(73500.0f / bpm);
}

// The jump, in frames, that makes `deck`'s beat start with the other deck's beat
// `otherBeat` beats from its next one (0: the next, -1: the last one), shifted by
// `beats` of this deck's beats (`beatSteps` steps each); NaN where either beat
// does not rise clearly in the audio measured (`heard` or the ring).
double alignmentOnBeat(const Deck& deck, const Deck& other, int otherBeat, int beats,
                       int beatSteps, bool heard) {
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  // The other deck: from the frame heard now to the start of that beat, in the
  // listener's time (frames at normal speed; negative for a beat already heard).
  const int otherPos = other.playPos.load(kRelaxed);
  const int otherPhase = other.beatPhase() + otherBeat * beatLengthSteps(other);
  const int otherOnsetSteps =
      otherBeat == 0 ? otherPhase : otherPhase + other.nearestBeat(otherPhase);
  const double otherOnset = (otherPos / kBeatStepFrames + otherOnsetSteps) * kBeatStepFrames;
  const double otherStart = beatStart(other, otherOnset, heard);
  if (std::isnan(otherStart)) return kNone;
  const double untilOther =
      ringDistance(other.heardFrame(), otherStart) * Deck::kPitchUnit / other.pitch.load(kRelaxed);
  // This deck: where that moment falls in its ring, and its beat nearest there.
  const int ownPitch = deck.pitch.load(kRelaxed);
  const double target = deck.heardFrame() + untilOther * ownPitch / Deck::kPitchUnit +
                        static_cast<double>(beats) * beatSteps * kBeatStepFrames;
  const int ownPos = deck.playPos.load(kRelaxed);
  const int offset = static_cast<int>(std::lround(ringDistance(ownPos, target) / kBeatStepFrames));
  const int steps = deck.nearestBeat(offset);
  const double ownOnset = (ownPos / kBeatStepFrames + offset + steps) * kBeatStepFrames;
  const double ownStart = beatStart(deck, ownOnset, heard);
  if (std::isnan(ownStart)) return kNone;
  return ringDistance(target, ownStart) + static_cast<double>(beats) * beatSteps * kBeatStepFrames;
}

// Frames by which `deck` must jump so that its beats start with the other
// deck's, shifted by `beats` of this deck's beats (`beatSteps` steps each): where
// both beats start, to the frame, when both rise clearly; else in whole steps of
// the analysis.
//
// Beats are measured on the audio as heard. A key-locked deck's shifted audio
// reaches only a little ahead of the listener, so when the next beats do not lie
// in it the last ones are used, or the one before (the tempos are matched: the
// decks' beats keep the same distance); when none is measured there, the ring's
// audio is.
int alignmentFrames(const Deck& deck, const Deck& other, int beats, int beatSteps) {
  for (const int otherBeat : {0, -1, -2}) {
    const double frames = alignmentOnBeat(deck, other, otherBeat, beats, beatSteps, true);
    if (!std::isnan(frames)) return static_cast<int>(std::lround(frames));
  }
  const double frames = alignmentOnBeat(deck, other, 0, beats, beatSteps, false);
  if (std::isnan(frames)) return alignmentStepsFrames(deck, other, beats, beatSteps);
  return static_cast<int>(std::lround(frames));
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

int beatAlignmentFrames(const Deck& deck, const Deck& other) {
  if (other.pitch.load(kRelaxed) == 0) return 0;
  return alignmentFrames(deck, other, 0, 0);
}

void alignBeats(Deck& deck, const Deck& other) { deck.jump(beatAlignmentFrames(deck, other)); }

void fineAlignBeats(Deck& deck, const Deck& other) {
  const int frames = beatAlignmentFrames(deck, other);
  if (std::abs(frames) >= kFineAlignDeadBand && std::abs(frames) < kFineAlignLimit * kBeatStepFrames) {
    deck.jump(frames);
  }
}

void jumpBeat(Deck& deck, const Deck& other) {
  // An unknown or absurd tempo jumps as if the track ran at 120 BPM.
  const int beatSteps = beatLengthSteps(deck);
  if (other.pitch.load(kRelaxed) == 0) return deck.jump(beatSteps * kBeatStepFrames);
  deck.jump(alignmentFrames(deck, other, 1, beatSteps));
}

void jumpBeatBack(Deck& deck, const Deck& other) {
  const int beatSteps = beatLengthSteps(deck);
  if (other.pitch.load(kRelaxed) == 0) return deck.jump(-beatSteps * kBeatStepFrames);
  deck.jump(alignmentFrames(deck, other, -1, beatSteps));
}

}  // namespace mixotron
