#pragma once

#include "mixer/surface/midi_mapping.h"

#include <filesystem>
#include <string>
#include <vector>

namespace mixotron {

// The controller mappings a DJ has: every *.map file of the shipped folder, then
// every *.map file of the user's folder, each in name order. A control that the
// user's files map is taken from them alone: the shipped lines for it give way.
struct MidiMappings {
  std::vector<MidiBinding> bindings;
  // "file:line: what is wrong", one per damaged line or unreadable file; the
  // good lines load all the same.
  std::vector<std::string> errors;
};

MidiMappings loadMidiMappings(const std::filesystem::path& shippedFolder, const std::filesystem::path& userFolder);

// The bindings of one file's text, with `name` in its error messages.
void readMidiMappingText(const std::string& text, const std::string& name, std::vector<MidiBinding>& bindings,
                         std::vector<std::string>& errors);

// $XDG_CONFIG_HOME/Mixotron/controllers (~/.config/Mixotron/controllers when unset).
std::filesystem::path userMidiMappingFolder();
// The shipped mappings beside a program in `programFolder` (bin/):
// ../share/mixotron/controllers, as installed and as the build tree lays it out.
std::filesystem::path shippedMidiMappingFolder(const std::filesystem::path& programFolder);
// The user's file that MIDI learn writes to.
std::filesystem::path learnedMidiMappingFile();

// Adds `binding` to the user's mapping file `file`, replacing it atomically; every
// other line stays as it was. A line of that file for the same control is kept
// as a comment, so that nothing the DJ wrote is lost. False with `error` set when
// the file cannot be read or written (it is then unchanged).
bool saveLearnedMidiBinding(const std::filesystem::path& file, const MidiBinding& binding, std::string& error);

}  // namespace mixotron
