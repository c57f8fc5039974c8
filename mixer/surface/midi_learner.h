#pragma once

#include "mixer/surface/midi_mapping.h"
#include "mixer/surface/midi_message.h"

#include <optional>

namespace mixotron {

// MIDI learn: the DJ has picked an action and a deck and moves a control; the
// messages that come make a mapping line for it. The first message that suits the
// action names the control; later ones refine it: a controller pair n, n + 32
// makes a 14-bit fader, a knob's values show its relative encoding.
class MidiLearner {
 public:
  // Starts over for this action and deck.
  void start(MixerAction action, int deck, int indexValue = 0);
  // One message from any controller; true when the line changed.
  bool observe(const MidiMessage& message);
  // The line so far; nullopt until a suitable control moved.
  const std::optional<MidiBinding>& binding() const { return binding_; }

 private:
  bool take(const MidiMessage& message);
  static RelativeEncoding guessEncoding(int value);

  MixerAction action_ = MixerAction::Play;
  int deck_ = kActiveDeck;
  int indexValue_ = 0;
  std::optional<MidiBinding> binding_;
};

}  // namespace mixotron
