/*
 * Loads the controller mappings from a shipped folder and a user folder of .map files, and adds
 * controls learned in the mixer to the user's file. loadMidiMappings runs readFolder on each
 * folder in turn. readFolder lists a folder's .map files in sorted order and passes each file's
 * text to readMidiMappingText, so errors from both folders land in one list. A shipped binding is
 * dropped when it shares any control with a user binding, where a 14-bit fader's LSB controller
 * counts as a control. saveLearnedMidiBinding uses the same test to turn the lines it replaces
 * into comments.
 */
#include "mixer/surface/midi_mapping_files.h"

#include "platform/atomic_file.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

namespace mixotron {

namespace fs = std::filesystem;

namespace {

// A mapping file is a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kLargestMappingFile = 1 << 20;

std::vector<fs::path> mappingFilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  // An error opening or advancing the iterator ends the listing silently, so a missing folder
  // gives no files and no error message.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".map" && it->is_regular_file(ec)) files.push_back(it->path());
  }
  // Sorting gives the name order, so bindings from earlier files come first.
  std::sort(files.begin(), files.end());
  return files;
}

void readFolder(const fs::path& folder, std::vector<MidiBinding>& bindings, std::vector<std::string>& errors) {
  for (const fs::path& file : mappingFilesIn(folder)) {
    std::error_code ec;
    // On failure file_size returns the largest uintmax_t, which is above the limit, so `!ec` lets
    // the file through and readWholeFile then reports the actual problem.
    if (fs::file_size(file, ec) > kLargestMappingFile && !ec) {
      errors.push_back(file.string() + ": too large for a mapping file, not read");
      continue;
    }
    std::string text;
    std::string why;
    if (!platform::readWholeFile(file, text, &why)) {
      errors.push_back(file.string() + ": cannot be read: " + why);
      continue;
    }
    readMidiMappingText(text, file.string(), bindings, errors);
  }
}

// The controls a binding listens to (a 14-bit fader has two).
void addControls(const MidiBinding& b, std::set<MidiControl>& controls) {
  controls.insert(b.control);
  // A 14-bit binding also listens to ControlChange `lsbNumber` on the same channel.
  if (b.fourteenBit) controls.insert({MidiControlType::ControlChange, b.control.channel, b.lsbNumber});
}

bool sameControls(const MidiBinding& a, const MidiBinding& b) {
  std::set<MidiControl> ca;
  std::set<MidiControl> cb;
  addControls(a, ca);
  addControls(b, cb);
  // True when the two bindings share even one control, for example a 14-bit fader on CC 7/39 and a
  // button on CC 39 of the same channel.
  return std::any_of(ca.begin(), ca.end(), [&](const MidiControl& c) { return cb.count(c) > 0; });
}

}  // namespace

void readMidiMappingText(const std::string& text, const std::string& name, std::vector<MidiBinding>& bindings,
                         std::vector<std::string>& errors) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counting starts at 1 and includes blank and comment lines, so the number in a message
    // matches the line an editor shows.
    ++number;
    MidiBinding binding;
    std::string error;
    switch (parseMidiMappingLine(line, binding, error)) {
      case MidiLineResult::Binding:
        bindings.push_back(binding);
        break;
      case MidiLineResult::Error:
        errors.push_back(name + ":" + std::to_string(number) + ": " + error);
        break;
      case MidiLineResult::Empty:
        break;
    }
  }
}

MidiMappings loadMidiMappings(const fs::path& shippedFolder, const fs::path& userFolder) {
  MidiMappings result;
  std::vector<MidiBinding> shipped;
  std::vector<MidiBinding> user;
  readFolder(shippedFolder, shipped, result.errors);
  readFolder(userFolder, user, result.errors);
  std::set<MidiControl> userControls;
  for (const MidiBinding& b : user) addControls(b, userControls);
  for (const MidiBinding& b : shipped) {
    std::set<MidiControl> mine;
    addControls(b, mine);
    // A user line for only the LSB controller of a shipped 14-bit fader still removes the whole
    // shipped fader.
    const bool overridden =
        std::any_of(mine.begin(), mine.end(), [&](const MidiControl& c) { return userControls.count(c) > 0; });
    if (!overridden) result.bindings.push_back(b);
  }
  // User bindings come after the shipped ones, so their commands come last in mapping order.
  result.bindings.insert(result.bindings.end(), user.begin(), user.end());
  return result;
}

fs::path userMidiMappingFolder() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  fs::path base;
  // A relative or empty XDG_CONFIG_HOME is ignored; without a usable HOME the base becomes
  // /.config.
  if (configHome && *configHome && fs::path(configHome).is_absolute()) {
    base = configHome;
  } else {
    const char* home = std::getenv("HOME");
    base = fs::path(home && *home ? home : "/") / ".config";
  }
  return base / "Mixotron" / "controllers";
}

fs::path shippedMidiMappingFolder(const fs::path& programFolder) {
  // For example, /usr/bin gives /usr/share/mixotron/controllers.
  return programFolder.parent_path() / "share" / "mixotron" / "controllers";
}

fs::path learnedMidiMappingFile() { return userMidiMappingFolder() / "learned.map"; }

bool saveLearnedMidiBinding(const fs::path& file, const MidiBinding& binding, std::string& error) {
  std::string old;
  std::error_code ec;
  if (fs::exists(file, ec)) {
    if (!platform::readWholeFile(file, old, &error)) return false;
  } else {
    old = "# Controls learnt in the mixer (F7). One line per control:\n"
          "# type channel number action deck options\n";
  }
  std::istringstream in(old);
  std::string text;
  std::string line;
  while (std::getline(in, line)) {
    MidiBinding existing;
    std::string ignored;
    // Parse errors are ignored here, so a damaged line is copied unchanged.
    if (parseMidiMappingLine(line, existing, ignored) == MidiLineResult::Binding && sameControls(existing, binding)) {
      // The prefix stops the old line from parsing as a binding, and the new binding appended
      // below takes its place.
      text += "# replaced by learn: " + line + "\n";
    } else {
      // Every line is written back with a newline, so a file without a final newline gains one.
      text += line + "\n";
    }
  }
  text += formatMidiMappingLine(binding) + "\n";
  fs::create_directories(file.parent_path(), ec);
  if (ec) {
    error = "cannot create " + file.parent_path().string() + ": " + ec.message();
    return false;
  }
  return platform::writeFileAtomically(file, text, &error);
}

}  // namespace mixotron
