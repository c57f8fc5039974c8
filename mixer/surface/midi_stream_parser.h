#pragma once

#include "mixer/surface/midi_message.h"

#include <cstddef>
#include <cstdint>

namespace mixotron {

// Turns the raw bytes of one MIDI input into channel messages, as the wire allows
// them: running status (data bytes that reuse the last channel status), real-time
// bytes (clock, start, stop, active sensing) anywhere, even inside a message,
// System Exclusive blocks and system common messages skipped whole, and stray data
// bytes dropped. Messages a mapping cannot name (program change, aftertouch) are
// read past and counted, never delivered.
//
// One parser per input; it keeps the state between calls, so a message split over
// two deliveries is still read. Not thread-safe: one thread feeds it.
class MidiStreamParser {
 public:
  // Calls deliver(const MidiMessage&) for every complete channel message in order.
  template <typename Deliver>
  void feed(const uint8_t* bytes, size_t count, Deliver&& deliver) {
    for (size_t i = 0; i < count; ++i) {
      MidiMessage message;
      if (take(bytes[i], message)) deliver(message);
    }
  }

  // Bytes that belonged to nothing the mixer reads: unknown messages, SysEx
  // blocks, system common messages and stray data bytes (for the log).
  uint64_t skippedBytes() const { return skipped_; }

 private:
  // One byte; true when it completed a channel message a mapping can name.
  bool take(uint8_t byte, MidiMessage& message);
  bool takeStatus(uint8_t byte);
  bool complete(MidiMessage& message);

  uint8_t status_ = 0;     // running status: the last channel status, 0 for none
  uint8_t needed_ = 0;     // data bytes the current message takes
  uint8_t have_ = 0;       // data bytes read of it so far
  uint8_t data_[2] = {0, 0};
  bool inSysEx_ = false;
  uint8_t commonLeft_ = 0; // data bytes of a system common message still to skip
  uint64_t skipped_ = 0;
};

}  // namespace mixotron
