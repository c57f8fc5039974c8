/*
 * MixerCommands turns the generic actions of the inputs into operations on the two decks and on
 * the application. perform sorts an action by its kind and hands it to buttonAction or
 * controlAction, which call the named operations. Each operation resolves its deck number (-1 is
 * the active deck) and reaches the deck through host_; browser, view, mix and recording requests
 * go to host_ as well. Per-deck sync flags, held pitch bends and the touched scratch deck live
 * here, and isLit reads them back with the decks' state to light the controls.
 */
#include "mixer/surface/mixer_commands.h"

#include "mixer/deck/deck.h"
#include "mixer/surface/beat_sync.h"

#include <algorithm>
#include <cmath>

namespace mixotron {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
// A pitch unit moves 120 BPM by 0.03 BPM: a matched tempo lies within a few.
constexpr float kSyncedBpmTolerance = 0.1f;

// Any level is pinned into 0..kFullLevel, so -5 gives 0 and a value above full gives kFullLevel.
int limitLevel(long long level) {
  return static_cast<int>(std::clamp<long long>(level, 0, MixerCommands::kFullLevel));
}

// A relative control's steps; a value that is no number moves nothing.
int stepsOf(float value) {
  if (!std::isfinite(value)) return 0;
  // Rounds to whole steps and caps them at ±65536 before the cast to int, so 2.6 gives 3 and -0.4
  // gives 0.
  return static_cast<int>(std::clamp(std::lround(value), -65536L, 65536L));
}

// The two decks play at one tempo: what a sync left, until a pitch or a track changes.
bool temposAgree(const Deck& deck, const Deck* other) {
  if (!other) return false;
  const float own = deck.effectiveBpm();
  const float theirs = other->effectiveBpm();
  // A tempo of 0 or less never agrees, so a deck without a known tempo never shows synced; 120.05
  // against 120.0 BPM agrees.
  return own > 0.0f && std::fabs(own - theirs) <= kSyncedBpmTolerance;
}

}  // namespace

// ---- generic dispatch ----

void MixerCommands::perform(MixerAction action, int deck, float value) {
  const int index = static_cast<int>(action);
  // An out-of-range action number or a NaN value does nothing; an infinite value still passes and
  // is handled by stepsOf, seek and padPosition.
  if (index < 0 || index >= kMixerActionCount || std::isnan(value)) return;
  switch (actionInfo(action).kind) {
    case ActionKind::Button:
      // A button value of 0.5 or more counts as pressed, anything lower as released.
      buttonAction(action, deck, value >= 0.5f);
      return;
    case ActionKind::Absolute:
      // Absolute controls are pinned to 0..1 before scaling, so an overshooting controller cannot
      // push a pitch or level past its end.
      controlAction(action, deck, std::clamp(value, 0.0f, 1.0f));
      return;
    case ActionKind::Relative:
    case ActionKind::Index:
      controlAction(action, deck, value);
      return;
  }
}

void MixerCommands::buttonAction(MixerAction action, int deck, bool pressed) {
  // Held controls act on both edges; every other button on the press only.
  switch (action) {
    case MixerAction::PitchBendUp:
      bendPitch(deck, +1, pressed);
      return;
    case MixerAction::PitchBendDown:
      bendPitch(deck, -1, pressed);
      return;
    case MixerAction::ScratchTouch:
      if (pressed) {
        beginScratch(deck);
      } else {
        endScratch();
      }
      return;
    default:
      break;
  }
  // Every other button acts only on the press, so its release is dropped here.
  if (!pressed) return;
  switch (action) {
    case MixerAction::Play: play(deck); break;
    case MixerAction::PlayPause: playPause(deck); break;
    case MixerAction::Pause: pause(deck); break;
    case MixerAction::Cue: cue(deck); break;
    case MixerAction::SetCue: setCue(deck); break;
    case MixerAction::PlayFromCue: playFromCue(deck); break;
    case MixerAction::BeatJumpForward: jumpBeat(deck, true); break;
    case MixerAction::BeatJumpBackward: jumpBeat(deck, false); break;
    case MixerAction::Sync: sync(deck); break;
    case MixerAction::TempoLock: tempoLock(deck); break;
    case MixerAction::PitchReset: setPitch(deck, kNormalPitch); break;
    case MixerAction::SelectDeck: selectDeck(resolve(deck)); break;
    case MixerAction::SwitchDeck: switchDeck(); break;
    case MixerAction::MixNow: mixNow(); break;
    case MixerAction::StopMix: stopMix(); break;
    case MixerAction::Load: load(deck); break;
    case MixerAction::DeleteSelection: deleteSelection(); break;
    case MixerAction::KeyLock: toggleKeyLock(deck); break;
    case MixerAction::Record: toggleRecording(); break;
    default: break;
  }
}

void MixerCommands::controlAction(MixerAction action, int deck, float value) {
  switch (action) {
    case MixerAction::Pitch:
      // 0 gives kLowestPitch, 1 gives kHighestPitch, and 0.5 the rounded middle of the range.
      setPitch(deck, kLowestPitch + static_cast<int>(std::lround(value * (kHighestPitch - kLowestPitch))));
      break;
    case MixerAction::PitchStep: stepPitch(deck, stepsOf(value) * kPitchStep); break;
    case MixerAction::PitchLargeStep: stepPitch(deck, stepsOf(value) * kPitchLargeStep); break;
    case MixerAction::PitchNudge: nudge(deck, stepsOf(value)); break;
    case MixerAction::Seek: seek(deck, value); break;
    case MixerAction::Scratch: scratch(deck, stepsOf(value)); break;
    // A fader at 0.5 asks for half of kFullLevel; setLevels then pins and applies it.
    case MixerAction::Level: setLevel(deck, static_cast<int>(std::lround(value * kFullLevel))); break;
    case MixerAction::CueLevel: setCueLevel(static_cast<int>(std::lround(value * kFullLevel))); break;
    case MixerAction::Pad: padPosition(value); break;
    case MixerAction::Browse: browse(stepsOf(value)); break;
    case MixerAction::View: switchView(stepsOf(value)); break;
    default: break;
  }
}

bool MixerCommands::isLit(MixerAction action, int deck) const {
  // A deck number other than -1, 0 or 1 resolves to -2, which deckOrNull turns into null, so every
  // deck lamp below is off.
  const int d = resolve(deck);
  const Deck* current = deckOrNull(d);
  switch (action) {
    case MixerAction::Play:
    case MixerAction::PlayPause:
      return current && current->playing.load(kRelaxed) != 0;
    case MixerAction::Pause:
      return current && current->position.load(kRelaxed) != -1.0f && current->playing.load(kRelaxed) == 0;
    case MixerAction::Cue:
      // Held at a target of the CUE cycle.
      return current && current->playing.load(kRelaxed) == 0 && current->cueState.load(kRelaxed) != 0;
    case MixerAction::SetCue:
    case MixerAction::PlayFromCue:
      return current && current->duration.load(kRelaxed) != -1 &&
             current->analyzer().trackInfo().cuePoint.load(kRelaxed) != 0.0f;
    case MixerAction::Sync:
      // The lamp needs both the flag a successful sync set and tempos that still agree, since a
      // pitch change on the other deck does not clear this deck's flag.
      return current && synced_[static_cast<size_t>(d)] && temposAgree(*current, deckOrNull(1 - d));
    case MixerAction::KeyLock:
      return current && current->keyLock.load(kRelaxed) != 0;
    case MixerAction::PitchBendUp:
    case MixerAction::PitchBendDown:
      return current && bendDirection_[static_cast<size_t>(d)] ==
                            (action == MixerAction::PitchBendUp ? +1 : -1);
    case MixerAction::ScratchTouch:
      return current && scratchDeck_ == d;
    case MixerAction::SelectDeck:
      // resolve can return -2, which must not be compared with the active index.
      return d >= 0 && host_.activeDeckIndex() == d;
    case MixerAction::MixNow:
      return host_.mixRunning();
    case MixerAction::Record:
      return host_.recording();
    default:
      return false;
  }
}

// ---- decks ----

int MixerCommands::resolve(int deck) const {
  // -1 follows the active deck at the moment of the command; any other number outside 0..1 becomes
  // -2 so the operation finds no deck.
  if (deck == -1) return host_.activeDeckIndex();
  return deck == 0 || deck == 1 ? deck : -2;
}

Deck* MixerCommands::deckOrNull(int deck) const { return deck == 0 || deck == 1 ? host_.deckAt(deck) : nullptr; }

// ---- transport ----

void MixerCommands::play(int deck) {
  if (Deck* d = deckOrNull(resolve(deck))) d->play();
}

void MixerCommands::playPause(int deck) {
  Deck* d = deckOrNull(resolve(deck));
  if (!d) return;
  // A play asked for a moment ago counts as playing, so a quick second press pauses.
  const int request = d->transportRequest.load(kRelaxed);
  const bool playing = request != 0 ? request > 0 : d->playing.load(kRelaxed) != 0;
  if (playing) {
    d->pause();
  } else {
    d->play();
  }
}

void MixerCommands::pause(int deck) {
  if (Deck* d = deckOrNull(resolve(deck))) d->pause();
}

void MixerCommands::cue(int deck) {
  if (Deck* d = deckOrNull(resolve(deck))) d->cue();
}

void MixerCommands::setCue(int deck) {
  if (Deck* d = deckOrNull(resolve(deck))) d->setCuePoint();
}

void MixerCommands::playFromCue(int deck) {
  if (Deck* d = deckOrNull(resolve(deck))) d->playFromCue();
}

void MixerCommands::seek(int deck, float fraction) {
  if (!std::isfinite(fraction)) return;
  // A seek past either end lands on the start or the end of the track.
  if (Deck* d = deckOrNull(resolve(deck))) d->playFrom(std::clamp(fraction, 0.0f, 1.0f));
}

void MixerCommands::tempoLock(int deck) {
  if (Deck* d = deckOrNull(resolve(deck))) d->lockBpm();
}

// ---- tempo and beats ----

void MixerCommands::jumpBeat(int deck, bool forward) {
  const int index = resolve(deck);
  Deck* d = deckOrNull(index);
  // When index is -2, 1 - index is 3, so both decks come back null and nothing jumps.
  Deck* other = deckOrNull(1 - index);
  if (!d || !other) return;
  if (forward) {
    mixotron::jumpBeat(*d, *other);
  } else {
    mixotron::jumpBeatBack(*d, *other);
  }
}

bool MixerCommands::sync(int deck) {
  const int index = resolve(deck);
  // The tempo must match before the beats are aligned; a failed match leaves the beats and the
  // sync flag untouched and returns false, so the pad's sync button shows no press.
  if (!matchTempo(index)) return false;
  alignBeats(index);
  // index is 0 or 1 here, because matchTempo succeeds only with both decks found.
  synced_[static_cast<size_t>(index)] = true;
  return true;
}

bool MixerCommands::matchTempo(int deck) {
  const int index = resolve(deck);
  Deck* d = deckOrNull(index);
  Deck* other = deckOrNull(1 - index);
  if (!d || !other || !mixotron::matchTempo(*d, *other)) return false;
  const int pending = d->pendingPitch.load(kRelaxed);
  // The matched pitch may still be pending on the deck; a pending value of 0 means none, and then
  // the applied pitch is shown.
  host_.showPitch(index, pending ? pending : d->pitch.load(kRelaxed));
  return true;
}

void MixerCommands::alignBeats(int deck) {
  const int index = resolve(deck);
  Deck* d = deckOrNull(index);
  Deck* other = deckOrNull(1 - index);
  if (d && other) mixotron::alignBeats(*d, *other);
}

void MixerCommands::fineAlignBeats(int deck) {
  const int index = resolve(deck);
  Deck* d = deckOrNull(index);
  Deck* other = deckOrNull(1 - index);
  if (d && other) mixotron::fineAlignBeats(*d, *other);
}

void MixerCommands::setPitch(int deck, int pitch) {
  const int index = resolve(deck);
  Deck* d = deckOrNull(index);
  // An unchanged pitch returns early and so keeps the sync flag; the comparison uses the requested
  // pitch before it is clamped.
  if (!d || pitch == d->pitch.load(kRelaxed)) return;
  const int clamped = std::clamp(pitch, kLowestPitch, kHighestPitch);
  d->setPitch(clamped);
  host_.showPitch(index, clamped);
  // Every pitch change goes through here, bends included, so each one ends a sync until the next.
  forgetSync(index);
}

void MixerCommands::stepPitch(int deck, int units) {
  const int index = resolve(deck);
  if (const Deck* d = deckOrNull(index)) setPitch(index, d->pitch.load(kRelaxed) + units);
}

void MixerCommands::nudge(int deck, int steps) {
  Deck* d = deckOrNull(resolve(deck));
  if (!d || steps == 0) return;
  // The jump scales with the deck's pitch: at a pitch equal to Deck::kPitchUnit one step moves
  // kNudgeFramesAtUnit frames, and the total is capped at one ring of frames either way.
  const int perStep = d->pitch.load(kRelaxed) * kNudgeFramesAtUnit / Deck::kPitchUnit;
  d->jump(static_cast<int>(std::clamp<long long>(static_cast<long long>(steps) * perStep, -Deck::kRingFrames,
                                                 Deck::kRingFrames)));
}

void MixerCommands::bendPitch(int deck, int direction, bool held) {
  const int index = resolve(deck);
  Deck* d = deckOrNull(index);
  if (!d) return;
  const size_t slot = static_cast<size_t>(index);
  if (held) {
    // A second bend while one is held bends from the same pitch, not from the bent one.
    if (bendReturnPitch_[slot] == 0) {
      const int pending = d->pendingPitch.load(kRelaxed);
      bendReturnPitch_[slot] = pending ? pending : d->pitch.load(kRelaxed);
    }
    bendDirection_[slot] = direction;
    setPitch(index, bendReturnPitch_[slot] + direction * kPitchBend);
    return;
  }
  // Releasing a direction no longer held is ignored: with up held then down pressed, releasing up
  // keeps the bend and releasing down restores the pitch from before both.
  if (bendReturnPitch_[slot] == 0 || bendDirection_[slot] != direction) return;
  const int back = bendReturnPitch_[slot];
  bendReturnPitch_[slot] = 0;
  bendDirection_[slot] = 0;
  setPitch(index, back);
}

void MixerCommands::forgetSync(int deck) {
  if (deck == 0 || deck == 1) synced_[static_cast<size_t>(deck)] = false;
}

// ---- scratch ----

void MixerCommands::beginScratch(int deck) {
  const int index = resolve(deck);
  // scratchDeck_ only lights the touch control here; scratch itself moves whichever deck it is
  // given.
  if (index == 0 || index == 1) scratchDeck_ = index;
}

void MixerCommands::endScratch() { scratchDeck_ = -1; }

void MixerCommands::scratch(int deck, int steps) {
  Deck* d = deckOrNull(resolve(deck));
  if (!d) return;
  // Scaled like nudge, by the deck's pitch over Deck::kPitchUnit, and capped at one ring of
  // frames.
  const long long frames =
      static_cast<long long>(steps) * d->pitch.load(kRelaxed) * kScratchFramesPerStep / Deck::kPitchUnit;
  d->jump(static_cast<int>(std::clamp<long long>(frames, -Deck::kRingFrames, Deck::kRingFrames)));
}

// ---- levels ----

bool MixerCommands::setLevels(int level0, int level1) {
  // Any level request stops the automatic mix, even one that changes nothing.
  host_.stopMix();
  std::array<int, 2>& levels = host_.deckLevels();
  const std::array<int, 2> wanted{limitLevel(level0), limitLevel(level1)};
  // False when the levels stay as they were; onJoystickMove then redraws the pad itself.
  if (wanted == levels) return false;
  levels = wanted;
  for (int i = 0; i < 2; ++i) {
    if (Deck* d = deckOrNull(i)) d->setVolume(levels[static_cast<size_t>(i)]);
  }
  host_.showLevels();
  return true;
}

void MixerCommands::setLevel(int deck, int level) {
  const int index = resolve(deck);
  if (index != 0 && index != 1) return;
  // Works on a copy, so setLevels still sees the old pair and applies the change.
  std::array<int, 2> levels = host_.deckLevels();
  levels[static_cast<size_t>(index)] = level;
  setLevels(levels[0], levels[1]);
}

void MixerCommands::setCueLevel(int level) {
  const int limited = limitLevel(level);
  host_.cueLevel() = limited;
  // The cue volume is stored for both decks but sent only to the active one.
  if (Deck* d = deckOrNull(host_.activeDeckIndex())) d->setCueVolume(limited);
}

// Along the pad's two upper edges, as a cross-fader: from deck 0 alone (the left
// corner) over both full (the top corner) to deck 1 alone (the right corner).
void MixerCommands::padPosition(float fraction) {
  if (!std::isfinite(fraction)) return;
  // across runs from 0 to 2 × kFullLevel: 0.25 gives kFullLevel/2, so deck 0 is pinned to full and
  // deck 1 plays at half; 0.5 gives both full.
  const long long across = std::lround(std::clamp(fraction, 0.0f, 1.0f) * 2 * kFullLevel);
  setLevels(limitLevel(2 * kFullLevel - across), limitLevel(across));
}

// ---- decks, views, browser, mix, recording ----

void MixerCommands::selectDeck(int deck) {
  if (deck == 0 || deck == 1) host_.selectDeck(deck);
}

void MixerCommands::switchDeck() { selectDeck(1 - host_.activeDeckIndex()); }

void MixerCommands::mixNow() { host_.mixNow(); }

void MixerCommands::stopMix() { host_.stopMix(); }

void MixerCommands::load(int deck) {
  const int index = resolve(deck);
  if (index == 0 || index == 1) host_.loadSelectedEntry(index);
}

void MixerCommands::browse(int lines) {
  if (lines != 0) host_.moveBrowserSelection(lines);
}

void MixerCommands::deleteSelection() { host_.deleteBrowserSelection(); }

void MixerCommands::switchView(int view) {
  // Views outside 0..kViewCount-1 are ignored, so a relative browse value of -3 changes nothing.
  if (view >= 0 && view < kViewCount) host_.switchView(view);
}

// The deck's newest request counts, so two quick presses turn the lock on and off
// again before the engine served the first.
void MixerCommands::toggleKeyLock(int deck) {
  Deck* d = deckOrNull(resolve(deck));
  if (!d) return;
  const int pending = d->pendingKeyLock.load(kRelaxed);
  // A pending request of 2 means the lock is on its way on, any other nonzero request that it is
  // on its way off.
  const bool on = pending != 0 ? pending == 2 : d->keyLock.load(kRelaxed) != 0;
  d->setKeyLock(!on);
}

void MixerCommands::toggleRecording() { host_.toggleRecording(); }

void MixerCommands::openControllerLearn() { host_.openControllerLearn(); }

}  // namespace mixotron
