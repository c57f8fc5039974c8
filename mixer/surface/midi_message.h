#pragma once

#include <cstdint>

namespace mixotron {

// The channel messages a controller sends that a mapping can name. Note On with
// velocity 0 arrives as NoteOff (many controllers send their releases that way).
enum class MidiKind : uint8_t { NoteOff, NoteOn, ControlChange, PitchBend };

// One channel message, decoded. `channel` is 0..15 (shown to people as 1..16);
// `number` is the note or controller number (0 for pitch bend); `value` is the
// velocity or controller value 0..127, or the 14-bit bend 0..16383.
struct MidiMessage {
  MidiKind kind = MidiKind::NoteOn;
  uint8_t channel = 0;
  uint8_t number = 0;
  uint16_t value = 0;

  friend bool operator==(const MidiMessage&, const MidiMessage&) = default;
};

}  // namespace mixotron
