#pragma once

#include "mixer/surface/midi_message.h"
#include "mixer/surface/mixer_action.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace mixotron {

// One line of a controller mapping file:
//
//   # type     channel  number  action   deck    options
//   note       1        11      play     0       led
//   cc         1        16      pitch    0       14bit soft-takeover
//   pitchbend  2        -       pitch    1       soft-takeover
//   cc         1        33      scratch  active  relative=twos
//
// type: note, cc or pitchbend; channel 1..16; number 0..127 (decimal or 0x..,
// "-" for pitchbend); action: a name of kMixerActions; deck: 0, 1, active or "-"
// (the active deck, or nothing for actions that take none). Options, any order:
//   14bit            cc fader sent as an MSB/LSB pair: number is the MSB, number+32 the LSB
//   lsb=N            the LSB's controller number, when it is not number+32 (implies 14bit)
//   relative=twos    relative knob or jog: 1..63 forward, 127..64 back (two's complement)
//   relative=offset  relative knob or jog: 64 is still, 65.. forward, 63.. back
//   relative=signbit relative knob or jog: bit 6 set means back
//   scale=X          steps of a relative control multiplied by X (fractions carry over)
//   soft-takeover    a fader acts only once it has met the value the mixer has
//   invert           a fader's travel reversed
//   on-release       a button acts when released instead of when pressed
//   value=N          the number an index action (view) picks
//   led              the control's light follows the action's state (play, cue,
//                    sync, key_lock, record); led-on=N and led-off=N give the values
// Text after '#' is a comment.
enum class MidiControlType : uint8_t { Note, ControlChange, PitchBend };

// A physical control: what a mapping line names in its first three fields.
struct MidiControl {
  MidiControlType type = MidiControlType::Note;
  uint8_t channel = 0;  // 0..15
  uint8_t number = 0;   // 0 for pitch bend

  friend auto operator<=>(const MidiControl&, const MidiControl&) = default;
};

enum class RelativeEncoding : uint8_t { None, TwosComplement, Offset64, SignBit };

inline constexpr int kActiveDeck = -1;

struct MidiBinding {
  MidiControl control;
  MixerAction action = MixerAction::Play;
  int deck = kActiveDeck;  // 0, 1 or kActiveDeck
  bool fourteenBit = false;
  uint8_t lsbNumber = 0;  // with fourteenBit
  RelativeEncoding relative = RelativeEncoding::None;
  double scale = 1.0;
  bool softTakeover = false;
  bool invert = false;
  bool onRelease = false;
  int indexValue = 0;
  bool led = false;
  uint8_t ledOn = 127;
  uint8_t ledOff = 0;
};

enum class MidiLineResult { Empty, Binding, Error };

// Reads one line. Empty for a blank or comment line; Error with `error` saying
// what is wrong (without the file and line, which the caller knows).
MidiLineResult parseMidiMappingLine(std::string_view line, MidiBinding& binding, std::string& error);

// The line that parseMidiMappingLine reads back as `binding` (no line end).
std::string formatMidiMappingLine(const MidiBinding& binding);

// The control's first three fields, as a line shows them ("cc 1 16").
std::string describeMidiControl(const MidiControl& control);

// The control a message comes from (a note's on and off are one control).
MidiControl controlOf(const MidiMessage& message);

}  // namespace mixotron
