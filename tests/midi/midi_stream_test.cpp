// Raw controller bytes in, commands out: the reading of the MIDI wire (running
// status, real-time bytes, SysEx, unknown messages) and the translation by a
// mapping (buttons, 7- and 14-bit faders, relative encodings, soft takeover).
#include "tests/midi/midi_bytes.h"

#include "mixer/surface/midi_mapping.h"

#include <gtest/gtest.h>

#include <optional>

namespace mixotron::testing {

// Shared with the other MIDI tests. It expects the line to give a Binding, not Empty or Error, and
// prints the parser's error if it does not. The binding is returned even after a failure, so the
// calling test goes on with whatever was filled in.
MidiBinding bindingOf(const std::string& line) {
  MidiBinding binding;
  std::string error;
  EXPECT_EQ(parseMidiMappingLine(line, binding, error), MidiLineResult::Binding) << line << ": " << error;
  return binding;
}

// A single translator handles every message of one call. State that spans messages, such as 14-bit
// pairing, soft takeover and the fraction a scaled jog carries, lasts through the whole byte
// string but never into another call. values may be null, as the two-argument calls below show.
std::vector<MidiCommand> commandsOf(const std::vector<std::string>& lines, const std::string& hex,
                                    const MidiValueSource* values) {
  std::vector<MidiBinding> bindings;
  for (const std::string& line : lines) bindings.push_back(bindingOf(line));
  MidiTranslator translator(bindings);
  std::vector<MidiCommand> out;
  for (const MidiMessage& m : parseAll(hex)) translator.translate(m, values, out);
  return out;
}

namespace {

constexpr MidiKind On = MidiKind::NoteOn;
constexpr MidiKind Off = MidiKind::NoteOff;
constexpr MidiKind CC = MidiKind::ControlChange;
constexpr MidiKind Bend = MidiKind::PitchBend;

// One parser case: its label, the hex bytes, and the messages expected in order.
struct StreamCase {
  const char* what;
  const char* bytes;
  std::vector<MidiMessage> expected;
};

// Note on with velocity 0 comes out as NoteOff with value 0. Data bytes after a complete message
// reuse the last status. Real-time bytes (F8, FA, FC, FE) vanish without breaking a message or
// running status. SysEx is skipped up to F7 or the next status, and it ends running status, so the
// 3E 7F after it is stray. Unknown and system common messages are read past with their own
// lengths, for example C0 taking one data byte, so 06 and 07 become more unknown messages. Pitch
// bend is LSB first: 00 40 gives 0x40 << 7 = 8192.
TEST(MidiStreamParser, ReadsTheWireAsItComes) {
  const StreamCase cases[] = {
      {"note on and off", "90 3C 7F 80 3C 40", {{On, 0, 0x3C, 127}, {Off, 0, 0x3C, 64}}},
      {"note on with velocity 0 is a release", "91 3C 00", {{Off, 1, 0x3C, 0}}},
      {"running status", "90 3C 7F 3E 7F 3C 00", {{On, 0, 0x3C, 127}, {On, 0, 0x3E, 127}, {Off, 0, 0x3C, 0}}},
      {"running status of a controller", "B2 07 10 07 11", {{CC, 2, 7, 16}, {CC, 2, 7, 17}}},
      {"real-time bytes inside a message", "90 F8 3C FE 7F FA FC", {{On, 0, 0x3C, 127}}},
      {"real-time bytes keep running status", "B0 07 10 F8 07 11", {{CC, 0, 7, 16}, {CC, 0, 7, 17}}},
      {"SysEx is skipped whole", "F0 7E 7F 06 01 90 3C F7 90 3C 7F", {{On, 0, 0x3C, 127}}},
      {"SysEx ends running status", "90 3C 7F F0 01 02 F7 3E 7F", {{On, 0, 0x3C, 127}}},
      {"SysEx ended by a status byte", "F0 01 02 B0 07 40", {{CC, 0, 7, 64}}},
      {"unknown messages are read past",
       "C0 05 A0 3C 10 D0 20 B0 07 40",
       {{CC, 0, 7, 64}}},
      {"running status of an unknown message", "C0 05 06 07 90 3C 7F", {{On, 0, 0x3C, 127}}},
      {"system common messages skip their data", "F2 3C 7F F1 10 F3 05 F6 90 3C 7F", {{On, 0, 0x3C, 127}}},
      {"stray data bytes are dropped", "3C 7F 90 3C 7F", {{On, 0, 0x3C, 127}}},
      {"a status cuts an unfinished message", "90 3C B0 07 40", {{CC, 0, 7, 64}}},
      {"pitch bend of 14 bits", "E1 00 40 E1 7F 7F E1 00 00", {{Bend, 1, 0, 8192}, {Bend, 1, 0, 16383}, {Bend, 1, 0, 0}}},
      {"an unfinished message at the end waits", "90 3C", {}},
  };
  for (const StreamCase& c : cases) {
    EXPECT_EQ(parseAll(c.bytes), c.expected) << c.what;
  }
}

// Bytes arrive one per feed call, so the parser must keep both a half-read message and the running
// status between calls.
TEST(MidiStreamParser, AMessageSplitBetweenDeliveriesIsRead) {
  MidiStreamParser parser;
  std::vector<MidiMessage> seen;
  auto collect = [&](const MidiMessage& m) { seen.push_back(m); };
  const std::vector<uint8_t> all = hexBytes("B0 07 10 07 11 E0 00 40");
  for (uint8_t byte : all) parser.feed(&byte, 1, collect);
  const std::vector<MidiMessage> expected{{CC, 0, 7, 16}, {CC, 0, 7, 17}, {Bend, 0, 0, 8192}};
  EXPECT_EQ(seen, expected);
}

// The four SysEx bytes and the stray 3C are dropped. The check only asks for more than 3, so the
// exact count stays open.
TEST(MidiStreamParser, CountsWhatItSkips) {
  MidiStreamParser parser;
  const std::vector<uint8_t> bytes = hexBytes("F0 01 02 F7 3C 90 3C 7F");
  parser.feed(bytes.data(), bytes.size(), [](const MidiMessage&) {});
  EXPECT_GT(parser.skippedBytes(), 3u);
}

// ---- translation ----

struct TranslateCase {
  // One translation case: its label, the mapping lines, the wire bytes, and the commands expected
  // in order.
  const char* what;
  std::vector<std::string> mapping;
  const char* bytes;
  std::vector<MidiCommand> expected;
};

constexpr int kActive = kActiveDeck;

TEST(MidiTranslator, TurnsBytesIntoCommands) {
  using A = MixerAction;
  // The largest 14-bit value: 14-bit positions are divided by it, as 7-bit ones are by 127.
  const double s14 = 16383.0;
  // From the expectations: a 7-bit 0x40 gives 64/127, and an inverted 127 gives 0. In the first
  // 14-bit pair, MSB 0x40 acts alone (8192/16383). Its LSB 0x10 then gives (8192|16)/16383. From
  // then on MSB 0x41 waits and is sent with LSB 00 as 8320/16383. With lsb=90 an LSB comes first,
  // so the MSB already waits and only 16383/16383 = 1.0 is sent. In two's complement 0x41 is 65 −
  // 128 = −63. With offset, 0x40 is 0 and sends nothing. A scale of 0.5 sends 1 after two steps; a
  // turn back drops the half step, so two 7F give −1.
  const TranslateCase cases[] = {
      {"a button acts on press and release", {"note 1 11 play 0"}, "90 0B 7F 80 0B 00",
       {{A::Play, 0, 1}, {A::Play, 0, 0}}},
      {"velocity 0 releases", {"note 2 11 play 1"}, "91 0B 40 0B 00", {{A::Play, 1, 1}, {A::Play, 1, 0}}},
      {"on-release acts only when let go", {"note 1 11 sync 0 on-release"}, "90 0B 7F 90 0B 00",
       {{A::Sync, 0, 1}, {A::Sync, 0, 0}}},
      {"a controller as a button", {"cc 1 64 cue active"}, "B0 40 7F B0 40 00",
       {{A::Cue, kActive, 1}, {A::Cue, kActive, 0}}},
      {"another channel is another control", {"note 1 11 play 0"}, "91 0B 7F", {}},
      {"an unmapped note does nothing", {"note 1 11 play 0"}, "90 0C 7F", {}},
      {"a 7-bit fader", {"cc 1 7 level 0"}, "B0 07 7F 07 00 07 40",
       {{A::Level, 0, 1.0}, {A::Level, 0, 0.0}, {A::Level, 0, 64 / 127.0}}},
      {"an inverted fader", {"cc 1 7 level 0 invert"}, "B0 07 7F", {{A::Level, 0, 0.0}}},
      {"pitch bend as a fader", {"pitchbend 1 - pitch 0"}, "E0 7F 7F E0 00 40",
       {{A::Pitch, 0, 1.0}, {A::Pitch, 0, 8192 / s14}}},
      // Until the controller shows it sends LSBs, an MSB acts alone; after that the
      // pair is one value, sent when the LSB comes.
      {"a 14-bit pair", {"cc 1 13 pitch 0 14bit"}, "B0 0D 40 2D 10 0D 41 2D 00",
       {{A::Pitch, 0, (0x40 << 7) / s14}, {A::Pitch, 0, (0x40 << 7 | 0x10) / s14}, {A::Pitch, 0, (0x41 << 7) / s14}}},
      {"a 14-bit pair with its own LSB number", {"cc 1 20 level 1 lsb=90"}, "B0 5A 00 14 7F 5A 7F",
       {{A::Level, 1, 1.0}}},
      {"a jog in two's complement", {"cc 1 33 scratch 0 relative=twos"}, "B0 21 01 21 7F 21 03 21 41",
       {{A::Scratch, 0, 1}, {A::Scratch, 0, -1}, {A::Scratch, 0, 3}, {A::Scratch, 0, -63}}},
      {"a jog with offset 64", {"cc 1 33 pitch_nudge 0 relative=offset"}, "B0 21 41 21 3F 21 40 21 47",
       {{A::PitchNudge, 0, 1}, {A::PitchNudge, 0, -1}, {A::PitchNudge, 0, 7}}},
      {"a knob with a sign bit", {"cc 3 10 browse - relative=signbit"}, "B2 0A 41 0A 01",
       {{A::Browse, kActive, -1}, {A::Browse, kActive, 1}}},
      {"a scaled jog carries the fraction", {"cc 1 33 scratch 0 relative=twos scale=0.5"},
       "B0 21 01 21 01 21 01 21 7F", {{A::Scratch, 0, 1}}},
      {"a scaled jog that turns back drops the fraction", {"cc 1 33 scratch 0 relative=twos scale=0.5"},
       "B0 21 01 21 7F 21 7F", {{A::Scratch, 0, -1}}},
      {"an index button picks its value", {"note 3 12 view - value=2"}, "92 0C 7F 82 0C 00",
       {{A::View, kActive, 2}}},
      {"two lines on one control both act", {"note 1 11 play 0", "note 1 11 select_deck 0"}, "90 0B 7F",
       {{A::Play, 0, 1}, {A::SelectDeck, 0, 1}}},
      {"SysEx and clock between presses change nothing", {"note 1 11 play 0"}, "F0 00 20 F7 F8 90 0B F8 7F",
       {{A::Play, 0, 1}}},
  };
  // The values source is left out, so soft takeover has no mixer value to wait for.
  for (const TranslateCase& c : cases) {
    EXPECT_EQ(commandsOf(c.mapping, c.bytes), c.expected) << c.what;
  }
}

// The mixer's value of the fader's action, as the tests set it.
class FixedValue : public MidiValueSource {
 public:
  // An empty value means the mixer has no value to offer for the action.
  std::optional<double> value;
  // The same value is returned whatever the action and deck.
  std::optional<double> currentValue(MixerAction, int) const override { return value; }
};

// Runs a single soft-takeover fader on controller 7 of channel 1 through a real parser, with a
// mixer value that the test sets by hand.
class SoftTakeover : public ::testing::Test {
 protected:
  // The values the fader sent on, for one more position.
  std::vector<double> move(int position) {
    // One complete control change on channel 1, controller 7, at the given position.
    const uint8_t bytes[] = {0xB0, 0x07, static_cast<uint8_t>(position)};
    std::vector<MidiCommand> out;
    parser_.feed(bytes, 3, [&](const MidiMessage& m) { translator_.translate(m, &mixer_, out); });
    std::vector<double> values;
    for (const MidiCommand& c : out) {
      values.push_back(c.value);
      // Updating the value keeps the next move judged against where the fader last took the mixer.
      mixer_.value = c.value;  // the mixer follows what it was told
    }
    return values;
  }

  FixedValue mixer_;
  MidiStreamParser parser_;
  // Brace-initialised with a vector holding the one binding.
  MidiTranslator translator_{{bindingOf("cc 1 7 level 0 soft-takeover")}};
};

// The mixer is at 0.5, about 63.5 of 127. Positions 0 and 20 are too far from it to act. 63 is
// close enough, so it is sent and the fader takes over; after that, 10 is sent directly.
TEST_F(SoftTakeover, AFaderActsOnlyOnceItMeetsTheMixersValue) {
  mixer_.value = 0.5;
  EXPECT_TRUE(move(0).empty());
  EXPECT_TRUE(move(20).empty());
  EXPECT_EQ(move(63), std::vector<double>{63 / 127.0});  // within the window
  EXPECT_EQ(move(10), std::vector<double>{10 / 127.0});  // then it leads
}

// Neither 30 nor 100 is near 0.5, but the mixer's value lies between them, so crossing it from one
// move to the next takes over.
TEST_F(SoftTakeover, AFaderThatJumpsAcrossTheValueTakesOver) {
  mixer_.value = 0.5;
  EXPECT_TRUE(move(30).empty());
  EXPECT_EQ(move(100), std::vector<double>{100 / 127.0});
}

// Once the mixer has been moved to 1.0 by other means, 5 and 60 stay below it without crossing it,
// and only 127 meets it again.
TEST_F(SoftTakeover, AValueMovedElsewhereMustBeMetAgain) {
  mixer_.value = 0.0;
  EXPECT_EQ(move(0), std::vector<double>{0.0});
  mixer_.value = 1.0;  // the keyboard or the automatic mix moved it
  EXPECT_TRUE(move(5).empty());
  EXPECT_TRUE(move(60).empty());
  EXPECT_EQ(move(127), std::vector<double>{1.0});
}

TEST_F(SoftTakeover, WithoutAValueTheFaderActsAtOnce) {
  mixer_.value.reset();
  EXPECT_EQ(move(0), std::vector<double>{0.0});
}

// Checked for every 7-bit value. A two's-complement result is congruent to the raw value modulo
// 128, an offset result is the value minus 64, and a sign-bit result has the low six bits as its
// magnitude.
TEST(MidiTranslator, RelativeDecodingCoversEveryValue) {
  for (int v = 0; v < 128; ++v) {
    const int twos = decodeRelative(RelativeEncoding::TwosComplement, v);
    EXPECT_EQ((twos + 128) % 128, v);
    EXPECT_EQ(decodeRelative(RelativeEncoding::Offset64, v), v - 64);
    const int sign = decodeRelative(RelativeEncoding::SignBit, v);
    EXPECT_EQ(std::abs(sign), v & 63);
  }
}

}  // namespace
}  // namespace mixotron::testing
