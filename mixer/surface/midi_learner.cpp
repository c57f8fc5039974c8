/*
 * Turns controller messages into a mapping line for the chosen action: take builds or refines a
 * MidiBinding from each message, and observe reports whether the formatted line changed. start
 * sets the action, deck and view value and drops any binding learnt so far.
 */
#include "mixer/surface/midi_learner.h"

namespace mixotron {

namespace {

// The actions whose state a light shows.
bool hasLight(MixerAction action) {
  switch (action) {
    case MixerAction::Play:
    case MixerAction::PlayPause:
    case MixerAction::Cue:
    case MixerAction::Sync:
    case MixerAction::KeyLock:
    case MixerAction::Record:
    case MixerAction::MixNow:
      return true;
    default:
      return false;
  }
}

bool takesOverSoftly(MixerAction action) {
  return action == MixerAction::Pitch || action == MixerAction::Level || action == MixerAction::CueLevel;
}

}  // namespace

void MidiLearner::start(MixerAction action, int deck, int indexValue) {
  action_ = action;
  // Actions without a deck always get kActiveDeck.
  deck_ = actionInfo(action).takesDeck ? deck : kActiveDeck;
  indexValue_ = indexValue;
  binding_.reset();
}

bool MidiLearner::observe(const MidiMessage& message) {
  const std::optional<MidiBinding> before = binding_;
  if (!take(message)) return false;
  // Compared as formatted lines, so the LSB of a learnt 14-bit fader sent again counts as no
  // change.
  return !before || formatMidiMappingLine(*before) != formatMidiMappingLine(*binding_);
}

// Knobs and jogs send small steps: around 64 with the offset encoding, 1.. and
// ..127 with two's complement.
RelativeEncoding MidiLearner::guessEncoding(int value) {
  // Judged from the first value only: 65 or 63 gives Offset64, while 1 or 127 gives
  // TwosComplement; SignBit is never guessed.
  return value >= 48 && value <= 80 ? RelativeEncoding::Offset64 : RelativeEncoding::TwosComplement;
}

bool MidiLearner::take(const MidiMessage& m) {
  const ActionKind kind = actionInfo(action_).kind;
  const MidiControl control = controlOf(m);
  if (binding_) {
    MidiBinding& b = *binding_;
    // The LSB of the fader already learnt: it is a 14-bit fader.
    if (kind == ActionKind::Absolute && b.control.type == MidiControlType::ControlChange &&
        control.type == MidiControlType::ControlChange && control.channel == b.control.channel &&
        control.number == b.control.number + 32) {
      b.fourteenBit = true;
      b.lsbNumber = control.number;
      return true;
    }
    // Another move of the learnt control keeps the binding as it is.
    if (control == b.control) return false;
  }
  MidiBinding b;
  b.control = control;
  b.action = action_;
  b.deck = deck_;
  b.indexValue = indexValue_;
  switch (kind) {
    case ActionKind::Button:
    case ActionKind::Index:
      // A refused message leaves any earlier binding in place; only a press, not a release or a
      // controller's zero, names a button.
      if (m.kind == MidiKind::PitchBend || m.kind == MidiKind::NoteOff) return false;
      if (m.kind == MidiKind::ControlChange && m.value == 0) return false;
      b.led = hasLight(action_);
      break;
    case ActionKind::Absolute:
      if (m.kind == MidiKind::NoteOn || m.kind == MidiKind::NoteOff) return false;
      b.softTakeover = takesOverSoftly(action_);
      break;
    case ActionKind::Relative:
      if (m.kind != MidiKind::ControlChange) return false;
      b.relative = guessEncoding(m.value);
      break;
  }
  binding_ = b;
  return true;
}

}  // namespace mixotron
