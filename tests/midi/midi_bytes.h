#pragma once

// Small helpers of the MIDI tests: byte streams written as hex text, and the
// commands a mapping makes of them.
#include "mixer/surface/midi_stream_parser.h"
#include "mixer/surface/midi_translator.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace mixotron::testing {

// "90 3C 7F" -> {0x90, 0x3C, 0x7F}
inline std::vector<uint8_t> hexBytes(const std::string& text) {
  std::istringstream in(text);
  std::vector<uint8_t> bytes;
  std::string word;
  while (in >> word) bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
  return bytes;
}

inline std::vector<MidiMessage> parseAll(const std::string& hex) {
  MidiStreamParser parser;
  std::vector<MidiMessage> messages;
  const std::vector<uint8_t> bytes = hexBytes(hex);
  parser.feed(bytes.data(), bytes.size(), [&](const MidiMessage& m) { messages.push_back(m); });
  return messages;
}

// A binding read from one mapping line; fails the test when the line is bad.
MidiBinding bindingOf(const std::string& line);

// The commands a mapping of `lines` makes of a byte stream.
std::vector<MidiCommand> commandsOf(const std::vector<std::string>& lines, const std::string& hex,
                                    const MidiValueSource* values = nullptr);

}  // namespace mixotron::testing
