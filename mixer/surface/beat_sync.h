#pragma once

namespace mixotron {

class Deck;

// Tempo and beat matching of a deck against the other deck, shared by the sync
// buttons, the keyboard, the mixing table and the automatic mix. Phases and beat
// offsets are counted in steps of 36 frames, as the beat analysis counts them.
inline constexpr int kBeatStepFrames = 36;
// A fine alignment corrects only offsets below this many steps (125 ms).
inline constexpr int kFineAlignLimit = 153;

// Gives `deck` the pitch that plays its track at the other deck's tempo. False
// when either tempo is unknown; on success the deck no longer needs a match.
bool matchTempo(Deck& deck, const Deck& other);
// The beat offset, in steps, by which `deck` must jump to fall on the other deck's
// beat.
int beatAlignmentSteps(const Deck& deck, const Deck& other);
// The jump, in frames, that makes `deck`'s beats start with the other deck's, as
// heard: each beat the analysis found is placed to the frame where the low band
// rises (around the beat of the whole-track analysis's grid when the track has
// one), and the output's lag is taken into account. Where a deck's beat does not
// rise clearly, the analysis's steps as in beatAlignmentSteps.
int beatAlignmentFrames(const Deck& deck, const Deck& other);
// Jumps `deck` so that its beats fall on the other deck's.
void alignBeats(Deck& deck, const Deck& other);
// The same, but only a small correction: a larger offset is more likely a beat
// the analysis placed wrong than a drift; one below a fifth of a millisecond is
// left alone.
void fineAlignBeats(Deck& deck, const Deck& other);
// Jumps one beat forward, landing on the other deck's beat.
void jumpBeat(Deck& deck, const Deck& other);
// Jumps one beat back, landing on the other deck's beat.
void jumpBeatBack(Deck& deck, const Deck& other);

}  // namespace mixotron
