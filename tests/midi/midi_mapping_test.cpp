// Mapping files: their lines and the errors of damaged ones, the shipped and the
// user's folders, the lines MIDI learn makes and saves, and the lights.
#include "tests/midi/midi_bytes.h"

#include "mixer/surface/midi_learner.h"
#include "mixer/surface/midi_led_feedback.h"
#include "mixer/surface/midi_mapping.h"
#include "mixer/surface/midi_mapping_files.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace mixotron::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The number is written in hex and still reads as 13, and the channel of 2 is stored as 1, as the
// expected MidiControl shows. With 14bit and no lsb= the LSB controller is taken as 13 + 32 = 45.
// The extra spaces and the trailing # comment are dropped, so every option before the # is still
// read.
TEST(MidiMappingLine, ReadsEveryField) {
  const MidiBinding b = bindingOf("cc 2 0x0D pitch 1 14bit soft-takeover invert  # the right pitch fader");
  EXPECT_EQ(b.control, (MidiControl{MidiControlType::ControlChange, 1, 13}));
  EXPECT_EQ(b.action, MixerAction::Pitch);
  EXPECT_EQ(b.deck, 1);
  EXPECT_TRUE(b.fourteenBit);
  EXPECT_EQ(b.lsbNumber, 45);
  EXPECT_TRUE(b.softTakeover);
  EXPECT_TRUE(b.invert);
}

// Blank lines, whitespace alone, a commented-out binding and a line ending in a carriage return (a
// CRLF file) must all give Empty, not Error, so a loader can pass over them without reporting
// anything.
TEST(MidiMappingLine, BlankAndCommentLinesAreNothing) {
  for (const char* line : {"", "   \t ", "# note 1 11 play 0", "  # a comment\r"}) {
    MidiBinding b;
    std::string error;
    EXPECT_EQ(parseMidiMappingLine(line, b, error), MidiLineResult::Empty) << line;
  }
}

// Each case pairs a damaged line with a fragment that its error must contain. Only a fragment is
// checked, so the rest of the wording can change freely. The cases cover the field count, the
// ranges (channel 1..16, number 0..127, deck 0, 1, active or -), actions that do not suit the kind
// of control, and options that are unknown, out of range or meant for another action.
TEST(MidiMappingLine, DamagedLinesSayWhatIsWrong) {
  const std::pair<const char*, const char*> cases[] = {
      {"note 1 11 play", "needs type, channel, number, action and deck"},
      {"knob 1 11 play 0", "unknown message type \"knob\""},
      {"note 0 11 play 0", "channel \"0\" is not 1..16"},
      {"note 17 11 play 0", "channel \"17\""},
      {"note 1 128 play 0", "number \"128\" is not 0..127"},
      {"note 1 x play 0", "number \"x\""},
      {"pitchbend 1 5 pitch 0", "pitchbend has no number"},
      {"note 1 11 dance 0", "unknown action \"dance\""},
      {"note 1 11 play 2", "deck \"2\" is not 0, 1, active or -"},
      {"note 1 11 play 0 blink", "option \"blink\": unknown option"},
      {"cc 1 33 scratch 0 relative=gray", "twos, offset or signbit"},
      {"cc 1 33 scratch 0", "needs a relative knob or jog wheel"},
      {"note 1 33 scratch 0 relative=twos", "needs a relative knob"},
      {"note 1 7 level 0", "needs a fader or knob"},
      {"pitchbend 1 - play 0", "needs a button"},
      {"cc 1 7 play 0 relative=twos", "relative= only goes with a relative action"},
      {"note 1 7 play 0 14bit", "14bit and lsb= only go with a cc fader"},
      {"cc 1 100 level 0 14bit", "lsb=N when the number is 96 or more"},
      {"cc 1 7 level 0 lsb=7", "must differ"},
      {"cc 1 7 scratch 0 relative=twos scale=0", "option \"scale=0\""},
      {"cc 1 7 scratch 0 relative=twos scale=x", "option \"scale=x\""},
      {"note 1 7 play 0 led-on=300", "option \"led-on=300\""},
  };
  // A fresh binding and error string for each line, so text left by one case cannot satisfy the
  // next one's find.
  for (const auto& [line, fragment] : cases) {
    MidiBinding b;
    std::string error;
    EXPECT_EQ(parseMidiMappingLine(line, b, error), MidiLineResult::Error) << line;
    EXPECT_NE(error.find(fragment), std::string::npos) << line << " gave: " << error;
  }
}

// The formatter may normalise a line, for example the order of its options. So the round trip is
// checked from the written form: written text parsed and written again must come out identical,
// and parsing it must give back the same control.
TEST(MidiMappingLine, AWrittenLineReadsBackTheSame) {
  const char* lines[] = {
      "note 1 11 play_pause 0 led",
      "note 3 5 record - led led-on=1 led-off=2",
      "cc 2 13 pitch 1 14bit soft-takeover",
      "cc 1 20 level active 14bit lsb=90 invert",
      "pitchbend 16 - pitch 1 soft-takeover",
      "cc 1 33 scratch 0 relative=offset scale=0.25",
      "note 3 12 view - value=2 on-release",
  };
  for (const char* line : lines) {
    const MidiBinding b = bindingOf(line);
    const std::string written = formatMidiMappingLine(b);
    EXPECT_EQ(formatMidiMappingLine(bindingOf(written)), written) << line;
    EXPECT_EQ(bindingOf(written).control, b.control) << line;
  }
}

// ---- files ----

class MidiMappingFiles : public IsolatedTest {
 protected:
  // The shipped folder is an ordinary folder under the test's temporary directory. The user's
  // folder is whatever userMidiMappingFolder returns inside the isolated test.
  fs::path shipped() const { return tempDir() / "shipped"; }
  fs::path user() const { return userMidiMappingFolder(); }
  // The parent folders are made first, so a test can write into a folder that does not exist yet.
  void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    writeBytes(file, text);
  }
  // Writes the loaded bindings back as text in their load order, so the expectations compare
  // readable lines with the order included.
  static std::vector<std::string> lines(const MidiMappings& m) {
    std::vector<std::string> out;
    for (const MidiBinding& b : m.bindings) out.push_back(formatMidiMappingLine(b));
    return out;
  }
};

// The user's line on note 1 11 removes both shipped lines on that control. The user's cc 1 45 also
// removes the shipped 14-bit pitch fader, because 45 = 13 + 32 is that fader's LSB. The shipped
// lines that survive come first and the user's lines follow, as the expected order shows.
TEST_F(MidiMappingFiles, TheUsersLineForAControlReplacesTheShippedOnes) {
  write(shipped() / "generic.map",
        "note 1 11 play 0 led\n"
        "note 1 11 select_deck 0\n"
        "cc 1 13 pitch 0 14bit\n"
        "note 1 12 cue 0\n");
  write(user() / "mine.map",
        "note 1 11 pause 0\n"
        "cc 1 45 level 0\n");  // the shipped pitch fader's LSB
  const MidiMappings m = loadMidiMappings(shipped(), user());
  EXPECT_TRUE(m.errors.empty());
  EXPECT_EQ(lines(m), (std::vector<std::string>{"note 1 12 cue 0", "note 1 11 pause 0", "cc 1 45 level 0"}));
}

// Comment and blank lines still count in the numbering, so the bad deck in a.map is reported as
// :3:. The s suffix keeps the NUL inside b.map's bytes; its garbage first line gives one error
// while its second line still loads. notes.txt gives neither bindings nor errors. The errors come
// in file order, and rfind(..., 0) == 0 is a prefix check.
TEST_F(MidiMappingFiles, ADamagedLineIsNamedByFileAndLineAndTheGoodOnesLoad) {
  write(shipped() / "a.map", "# header\nnote 1 11 play 0\nnote 1 11 play 9\n\ncc 1 7 level 0\n");
  write(shipped() / "b.map", "\xff\xfe garbage \0 bytes and more\nnote 2 11 play 1\n"s);
  write(shipped() / "notes.txt", "not a mapping\n");
  const MidiMappings m = loadMidiMappings(shipped(), user());
  EXPECT_EQ(lines(m), (std::vector<std::string>{"note 1 11 play 0", "cc 1 7 level 0", "note 2 11 play 1"}));
  ASSERT_EQ(m.errors.size(), 2u);
  EXPECT_EQ(m.errors[0].rfind((shipped() / "a.map").string() + ":3: deck \"9\"", 0), 0u) << m.errors[0];
  EXPECT_EQ(m.errors[1].rfind((shipped() / "b.map").string() + ":1: unknown message type", 0), 0u) << m.errors[1];
}

// A folder whose name ends in .map and a user folder that does not exist must both be passed over
// quietly: no bindings and no errors.
TEST_F(MidiMappingFiles, MissingFoldersAndUnreadableFilesGiveNoBindings) {
  fs::create_directories(shipped() / "folder.map");  // a folder, not a file
  const MidiMappings m = loadMidiMappings(shipped(), tempDir() / "nowhere");
  EXPECT_TRUE(m.bindings.empty());
  EXPECT_TRUE(m.errors.empty());
}

// Saving keeps comments, damaged lines and other controls' lines byte for byte. The new cc 1 45
// takes the LSB (13 + 32) of the 14-bit cc 1 13 line, so that line is kept as a "# replaced by
// learn:" comment instead of being deleted. The new line is appended at the end.
TEST_F(MidiMappingFiles, ALearntLineIsAddedAndEverythingElseKept) {
  const fs::path file = user() / "learned.map";
  write(file,
        "# my controller\n"
        "note 1 11 play 0   # the big button\n"
        "cc 1 13 pitch 0 14bit\n"
        "this line is damaged\n");
  std::string error;
  ASSERT_TRUE(saveLearnedMidiBinding(file, bindingOf("cc 1 45 level 1"), error)) << error;
  EXPECT_EQ(readBytes(file),
            "# my controller\n"
            "note 1 11 play 0   # the big button\n"
            "# replaced by learn: cc 1 13 pitch 0 14bit\n"
            "this line is damaged\n"
            "cc 1 45 level 1\n");
  // Only the map itself may remain in the folder after the save.
  for (const auto& entry : fs::directory_iterator(user())) EXPECT_EQ(entry.path(), file) << "a temporary is left";
}

// The user's folder does not exist yet, so the save must create it along with the file; loading
// then finds exactly the learnt binding.
TEST_F(MidiMappingFiles, TheFirstLearntLineMakesTheFolderAndFile) {
  std::string error;
  ASSERT_TRUE(saveLearnedMidiBinding(learnedMidiMappingFile(), bindingOf("note 1 11 play 0 led"), error)) << error;
  const MidiMappings m = loadMidiMappings(shipped(), user());
  EXPECT_EQ(lines(m), std::vector<std::string>{"note 1 11 play 0 led"});
}

// Two ways a save can fail: the file's path is taken by a folder, or its parent path is a plain
// file. Each must return false with a non-empty reason, and the folder and the file must both be
// left as they were.
TEST_F(MidiMappingFiles, AFileThatCannotBeWrittenGivesAReasonAndChangesNothing) {
  // The learnt file's name taken by a folder; the user's folder taken by a file.
  fs::create_directories(tempDir() / "taken" / "learned.map");
  write(tempDir() / "plain", "not a folder\n");
  for (const fs::path& file : {tempDir() / "taken" / "learned.map", tempDir() / "plain" / "learned.map"}) {
    std::string error;
    EXPECT_FALSE(saveLearnedMidiBinding(file, bindingOf("note 1 12 cue 0"), error)) << file;
    EXPECT_FALSE(error.empty()) << file;
  }
  EXPECT_TRUE(fs::is_directory(tempDir() / "taken" / "learned.map"));
  EXPECT_EQ(readBytes(tempDir() / "plain"), "not a folder\n");
}

// The file is split into whitespace-separated words, so each action's name has to appear as a
// standalone word somewhere, in a comment or a binding. Because words is a set, count is 0 or 1,
// so this checks that each name is present, not how often it appears.
TEST(ShippedMapping, NamesEveryActionInItsComments) {
  std::ifstream text(fs::path(MIXOTRON_CONTROLLERS_SOURCE) / "generic.map");
  std::set<std::string> words;
  for (std::string word; text >> word;) words.insert(word);
  for (const MixerActionInfo& info : kMixerActions) EXPECT_EQ(words.count(std::string(info.name)), 1u) << info.name;
}

// The user folder does not exist, so only the shipped files count. Every control is used by one
// line only, and a 14-bit fader's LSB controller counts as a used control too, so no other line
// may bind it.
TEST(ShippedMapping, LoadsCleanlyWithOneLinePerControl) {
  const MidiMappings m = loadMidiMappings(MIXOTRON_CONTROLLERS_SOURCE, "/nonexistent");
  EXPECT_TRUE(m.errors.empty()) << m.errors.front();
  ASSERT_GT(m.bindings.size(), 40u);
  std::set<MidiControl> controls;
  for (const MidiBinding& b : m.bindings) {
    EXPECT_TRUE(controls.insert(b.control).second) << describeMidiControl(b.control);
    if (b.fourteenBit) {
      EXPECT_TRUE(controls.insert({MidiControlType::ControlChange, b.control.channel, b.lsbNumber}).second);
    }
  }
}

// ---- learn ----

struct LearnCase {
  // The label printed when the case fails.
  const char* what;
  // The action and deck the learner is started for.
  MixerAction action;
  int deck;
  // The wire bytes in hex; each listed message is fed to observe.
  const char* bytes;
  const char* line;  // "" when nothing suits
};

// Each case gets a fresh learner, so nothing observed in one case carries into the next. From the
// expectations: a note gets led, a controller button does not, and a lone release teaches nothing.
// A fader gets soft-takeover, and a 13/45 (13 + 32) pair makes it 14bit. Values 01 and 02 are read
// as twos, 7E alone as twos going back, and 41 and 42 as offset. An action without a deck is
// written with - even though it was started with deck 1.
TEST(MidiLearner, MakesTheLineOfTheControlMoved) {
  using A = MixerAction;
  const LearnCase cases[] = {
      {"a button with a light", A::Play, 0, "90 0B 7F 80 0B 00", "note 1 11 play 0 led"},
      {"a controller button", A::SetCue, 1, "B1 40 7F B1 40 00", "cc 2 64 set_cue 1"},
      {"the release of a button teaches nothing", A::Cue, 0, "80 0B 00", ""},
      {"a fader", A::Level, 1, "B1 07 10 07 11", "cc 2 7 level 1 soft-takeover"},
      {"a fader of 14 bits", A::Pitch, 0, "B0 0D 40 2D 00 0D 41 2D 10", "cc 1 13 pitch 0 14bit soft-takeover"},
      {"a pitch bend fader", A::Pitch, 1, "E1 00 40", "pitchbend 2 - pitch 1 soft-takeover"},
      {"a fader ignores buttons", A::Pitch, 0, "90 0B 7F B0 07 10", "cc 1 7 pitch 0 soft-takeover"},
      {"a jog in two's complement", A::Scratch, 0, "B0 21 01 21 02", "cc 1 33 scratch 0 relative=twos"},
      {"a jog backwards in two's complement", A::Scratch, 0, "B0 21 7E", "cc 1 33 scratch 0 relative=twos"},
      {"a jog with offset 64", A::PitchNudge, 1, "B1 21 41 21 42", "cc 2 33 pitch_nudge 1 relative=offset"},
      {"an action without a deck", A::MixNow, 1, "92 01 7F", "note 3 1 mix_now - led"},
  };
  for (const LearnCase& c : cases) {
    MidiLearner learner;
    learner.start(c.action, c.deck);
    for (const MidiMessage& m : parseAll(c.bytes)) learner.observe(m);
    // A learner that found nothing formats as "", which matches the cases where nothing suits.
    const std::string got = learner.binding() ? formatMidiMappingLine(*learner.binding()) : "";
    EXPECT_EQ(got, c.line) << c.what;
  }
}

// ---- lights ----

TEST(MidiLedFeedback, SendsALightOnceAtFirstAndThenOnlyOnChange) {
  // Only two of the three bindings have led, so cue never produces output. Play uses the default
  // on and off values, and sync sends its own values 5 and 1 on controller 20 (0x14) of channel 2.
  const std::vector<MidiBinding> bindings{bindingOf("note 1 11 play 0 led"), bindingOf("cc 2 20 sync 1 led led-on=5 led-off=1"),
                                          bindingOf("note 1 12 cue 0")};
  MidiLedFeedback lights(bindings);
  bool playing = false;
  bool synced = true;
  // The deck argument is ignored; sync stands for every action other than play.
  auto isLit = [&](MixerAction a, int) { return a == MixerAction::Play ? playing : synced; };
  std::vector<uint8_t> out;
  // The first update sends every light once: play is off (90 0B 00) and sync is lit (B1 14 05).
  lights.update(isLit, out);
  EXPECT_EQ(out, hexBytes("90 0B 00 B1 14 05"));
  out.clear();
  // Nothing has changed, so nothing is sent.
  lights.update(isLit, out);
  EXPECT_TRUE(out.empty());
  playing = true;
  // Only the light that changed is sent. out was cleared before the last update, which added
  // nothing.
  lights.update(isLit, out);
  EXPECT_EQ(out, hexBytes("90 0B 7F"));
  out.clear();
  // resendAll forgets what was sent, so the next update sends every light again in binding order.
  lights.resendAll();
  lights.update(isLit, out);
  EXPECT_EQ(out, hexBytes("90 0B 7F B1 14 05"));
}

}  // namespace
}  // namespace mixotron::testing
