/*
 * Reads and writes the lines of controller mapping files. parseMidiMappingLine drops the comment,
 * splits the fields, reads the five fixed ones and applies each option in order. It then has
 * checkCombination test that control type, action kind and options fit together.
 * formatMidiMappingLine goes the other way from a binding, and controlOf names the control a
 * message comes from, which the learner uses to match messages.
 */
#include "mixer/surface/midi_mapping.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>
#include <vector>

namespace mixotron {

namespace {

// Spaces, tabs and carriage returns all separate fields, and runs of them give no empty field, so
// CRLF line ends read the same.
std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    if (end > i) fields.push_back(line.substr(i, end - i));
    i = end;
  }
  return fields;
}

// A whole number in decimal or 0x.. hexadecimal within lo..hi.
std::optional<int> parseNumber(std::string_view text, int lo, int hi) {
  int base = 10;
  // The prefix needs a digit after it: "0x" alone is read as decimal and fails at the x, while
  // "0x1F" and "31" both give 31.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // All the text must be used, so "12a" fails instead of giving 12.
  if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi) return std::nullopt;
  return value;
}

std::optional<double> parseDecimal(std::string_view text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // All the text must be read and the value must be finite, so "1.5x" and "inf" fail.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<MidiControlType> typeByName(std::string_view name) {
  if (name == "note") return MidiControlType::Note;
  if (name == "cc") return MidiControlType::ControlChange;
  if (name == "pitchbend") return MidiControlType::PitchBend;
  return std::nullopt;
}

std::string_view typeName(MidiControlType type) {
  switch (type) {
    case MidiControlType::Note:
      return "note";
    case MidiControlType::ControlChange:
      return "cc";
    case MidiControlType::PitchBend:
      return "pitchbend";
  }
  return "note";
}

std::optional<RelativeEncoding> encodingByName(std::string_view name) {
  if (name == "twos") return RelativeEncoding::TwosComplement;
  if (name == "offset" || name == "offset64") return RelativeEncoding::Offset64;
  if (name == "signbit") return RelativeEncoding::SignBit;
  return std::nullopt;
}

std::string_view encodingName(RelativeEncoding encoding) {
  switch (encoding) {
    case RelativeEncoding::TwosComplement:
      return "twos";
    case RelativeEncoding::Offset64:
      return "offset";
    case RelativeEncoding::SignBit:
      return "signbit";
    case RelativeEncoding::None:
      break;
  }
  // None has no name; the formatter asks for one only when an encoding is set.
  return "";
}

// One option of the sixth field on; false with `error` set when it is not one.
bool applyOption(std::string_view option, MidiBinding& b, std::string& error) {
  // Text before the first '=' is the key. Without '=' the option is a flag; with it, the key must
  // be one that takes a value, so "led=1" is an unknown option.
  const size_t eq = option.find('=');
  const std::string_view key = option.substr(0, eq);
  const std::string_view value = eq == std::string_view::npos ? std::string_view() : option.substr(eq + 1);
  const bool hasValue = eq != std::string_view::npos;
  auto bad = [&](std::string_view why) {
    error = "option \"" + std::string(option) + "\": " + std::string(why);
    return false;
  };
  if (!hasValue) {
    if (key == "14bit") {
      b.fourteenBit = true;
    } else if (key == "soft-takeover") {
      b.softTakeover = true;
    } else if (key == "invert") {
      b.invert = true;
    } else if (key == "on-release") {
      b.onRelease = true;
    } else if (key == "led") {
      b.led = true;
    } else {
      return bad("unknown option");
    }
    return true;
  }
  if (key == "relative") {
    const std::optional<RelativeEncoding> encoding = encodingByName(value);
    if (!encoding) return bad("the encoding is twos, offset or signbit");
    // Each option just assigns, so when a key repeats the last one wins.
    b.relative = *encoding;
  } else if (key == "lsb") {
    const std::optional<int> n = parseNumber(value, 0, 127);
    if (!n) return bad("a controller number 0..127 is needed");
    // lsb= turns 14bit on by itself; the caller notes that it was given, so checkCombination keeps
    // this number.
    b.fourteenBit = true;
    b.lsbNumber = static_cast<uint8_t>(*n);
    return true;
  } else if (key == "scale") {
    const std::optional<double> s = parseDecimal(value);
    // Zero would cancel every step; a negative scale reverses the steps, e.g. -2 doubles them
    // backwards.
    if (!s || *s == 0 || std::abs(*s) > 1000) return bad("a number other than 0, at most 1000 either way, is needed");
    b.scale = *s;
  } else if (key == "value") {
    const std::optional<int> n = parseNumber(value, 0, 127);
    if (!n) return bad("a number 0..127 is needed");
    b.indexValue = *n;
  } else if (key == "led-on" || key == "led-off") {
    const std::optional<int> n = parseNumber(value, 0, 127);
    if (!n) return bad("a value 0..127 is needed");
    (key == "led-on" ? b.ledOn : b.ledOff) = static_cast<uint8_t>(*n);
    // Either value turns the light on as if led were also written.
    b.led = true;
  } else {
    return bad("unknown option");
  }
  return true;
}

// What the control type and the action's kind allow together.
bool checkCombination(MidiBinding& b, bool lsbGiven, std::string& error) {
  const ActionKind kind = actionInfo(b.action).kind;
  const std::string action(actionInfo(b.action).name);
  const MidiControlType type = b.control.type;
  if (kind == ActionKind::Absolute && type == MidiControlType::Note) {
    error = "\"" + action + "\" needs a fader or knob (cc or pitchbend), not a note";
    return false;
  }
  if (kind == ActionKind::Relative && (type != MidiControlType::ControlChange || b.relative == RelativeEncoding::None)) {
    error = "\"" + action + "\" needs a relative knob or jog wheel: cc with relative=twos, offset or signbit";
    return false;
  }
  // Together with the check above, this makes relative set exactly when the action is relative.
  if (kind != ActionKind::Relative && b.relative != RelativeEncoding::None) {
    error = "relative= only goes with a relative action (scratch, pitch_nudge, browse, ...)";
    return false;
  }
  if ((kind == ActionKind::Button || kind == ActionKind::Index) && type == MidiControlType::PitchBend) {
    error = "\"" + action + "\" needs a button (note or cc), not pitchbend";
    return false;
  }
  if (b.fourteenBit) {
    if (type != MidiControlType::ControlChange || kind != ActionKind::Absolute) {
      error = "14bit and lsb= only go with a cc fader on an absolute action";
      return false;
    }
    if (!lsbGiven) {
      // Without lsb= the LSB is number + 32, which stays inside 0..127 only below 96: cc 16 gives
      // 48, but cc 100 would give 132.
      if (b.control.number >= 96) {
        error = "14bit needs lsb=N when the number is 96 or more";
        return false;
      }
      b.lsbNumber = static_cast<uint8_t>(b.control.number + 32);
    }
    // Checked in both cases, since lsb=N may name the MSB itself.
    if (b.lsbNumber == b.control.number) {
      error = "the LSB controller must differ from the MSB";
      return false;
    }
  }
  return true;
}

}  // namespace

MidiLineResult parseMidiMappingLine(std::string_view line, MidiBinding& binding, std::string& error) {
  // Everything from the first '#' on is dropped, so a comment may follow the options.
  if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  const std::vector<std::string_view> f = splitFields(line);
  if (f.empty()) return MidiLineResult::Empty;
  auto fail = [&](std::string message) {
    error = std::move(message);
    return MidiLineResult::Error;
  };
  // A blank or comment-only line has already returned Empty, so only lines with fields get here.
  if (f.size() < 5) return fail("a line needs type, channel, number, action and deck");
  MidiBinding b;
  const std::optional<MidiControlType> type = typeByName(f[0]);
  if (!type) return fail("unknown message type \"" + std::string(f[0]) + "\" (note, cc or pitchbend)");
  b.control.type = *type;
  const std::optional<int> channel = parseNumber(f[1], 1, 16);
  if (!channel) return fail("channel \"" + std::string(f[1]) + "\" is not 1..16");
  // Files count channels 1..16; the binding holds 0..15, as the status byte does.
  b.control.channel = static_cast<uint8_t>(*channel - 1);
  if (b.control.type == MidiControlType::PitchBend) {
    // number stays 0, as controlOf gives for pitch bend, so the two compare equal.
    if (f[2] != "-" && f[2] != "0") return fail("pitchbend has no number: write \"-\"");
  } else {
    const std::optional<int> number = parseNumber(f[2], 0, 127);
    if (!number) return fail("number \"" + std::string(f[2]) + "\" is not 0..127");
    b.control.number = static_cast<uint8_t>(*number);
  }
  const std::optional<MixerAction> action = actionByName(f[3]);
  if (!action) return fail("unknown action \"" + std::string(f[3]) + "\"");
  b.action = *action;
  // Any action takes a deck field here; for actions that take no deck the formatter writes "-"
  // back.
  if (f[4] == "0" || f[4] == "1") {
    b.deck = f[4][0] - '0';
  } else if (f[4] == "active" || f[4] == "-") {
    b.deck = kActiveDeck;
  } else {
    return fail("deck \"" + std::string(f[4]) + "\" is not 0, 1, active or -");
  }
  bool lsbGiven = false;
  for (size_t i = 5; i < f.size(); ++i) {
    if (!applyOption(f[i], b, error)) return MidiLineResult::Error;
    // Remembers that the file named the LSB, so checkCombination does not overwrite it with number
    // + 32.
    lsbGiven = lsbGiven || f[i].substr(0, 4) == "lsb=";
  }
  if (!checkCombination(b, lsbGiven, error)) return MidiLineResult::Error;
  // binding is written only on success; on Empty or Error it keeps what the caller passed.
  binding = b;
  return MidiLineResult::Binding;
}

std::string describeMidiControl(const MidiControl& control) {
  std::string text(typeName(control.type));
  // Channel back to 1..16.
  text += ' ' + std::to_string(control.channel + 1) + ' ';
  text += control.type == MidiControlType::PitchBend ? std::string("-") : std::to_string(control.number);
  return text;
}

std::string formatMidiMappingLine(const MidiBinding& b) {
  std::ostringstream line;
  const MixerActionInfo& info = actionInfo(b.action);
  line << describeMidiControl(b.control) << ' ' << info.name << ' ';
  if (!info.takesDeck) {
    line << '-';
  } else if (b.deck == kActiveDeck) {
    line << "active";
  } else {
    line << b.deck;
  }
  // Defaults are left out: lsb= appears only when it is not number + 32, and led-on and led-off
  // only when they are not 127 and 0.
  if (b.fourteenBit) {
    line << " 14bit";
    if (b.lsbNumber != b.control.number + 32) line << " lsb=" << int(b.lsbNumber);
  }
  if (b.relative != RelativeEncoding::None) line << " relative=" << encodingName(b.relative);
  if (b.scale != 1.0) line << " scale=" << b.scale;
  if (b.softTakeover) line << " soft-takeover";
  if (b.invert) line << " invert";
  if (b.onRelease) line << " on-release";
  // Index actions always write value=, even when it is 0; other actions never do.
  if (info.kind == ActionKind::Index) line << " value=" << b.indexValue;
  if (b.led) {
    line << " led";
    if (b.ledOn != 127) line << " led-on=" << int(b.ledOn);
    if (b.ledOff != 0) line << " led-off=" << int(b.ledOff);
  }
  return line.str();
}

MidiControl controlOf(const MidiMessage& message) {
  switch (message.kind) {
    case MidiKind::NoteOn:
    case MidiKind::NoteOff:
      return {MidiControlType::Note, message.channel, message.number};
    case MidiKind::ControlChange:
      return {MidiControlType::ControlChange, message.channel, message.number};
    case MidiKind::PitchBend:
      // Pitch bend has no number, so a channel has one pitch bend control, with number 0.
      return {MidiControlType::PitchBend, message.channel, 0};
  }
  return {};
}

}  // namespace mixotron
