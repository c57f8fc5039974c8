/*
 * Holds one Light per mapping line with led, leaving out pitch bend controls, and builds the
 * three-byte messages that update appends.
 */
#include "mixer/surface/midi_led_feedback.h"

namespace mixotron {

MidiLedFeedback::MidiLedFeedback(const std::vector<MidiBinding>& bindings) {
  for (const MidiBinding& b : bindings) {
    if (b.led && b.control.type != MidiControlType::PitchBend) lights_.push_back({b, -1});
  }
}

void MidiLedFeedback::resendAll() {
  // -1 matches neither 0 nor 1, so the next update sends every light.
  for (Light& light : lights_) light.sent = -1;
}

void MidiLedFeedback::append(const MidiBinding& binding, bool lit, std::vector<uint8_t>& out) {
  const uint8_t status = binding.control.type == MidiControlType::Note ? 0x90 : 0xB0;
  out.push_back(static_cast<uint8_t>(status | binding.control.channel));
  out.push_back(binding.control.number);
  out.push_back(lit ? binding.ledOn : binding.ledOff);
}

}  // namespace mixotron
