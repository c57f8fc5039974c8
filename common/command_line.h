#pragma once

// What the three programs do with their command line before any window exists:
// --help and --version (GNU style), a one-line error for anything else, the
// --data-folder option the desktop menu uses, and a clear word when there is no
// display to open a window on. Free of Qt, so that nothing of Qt starts (and
// nothing can abort) before these answers are given.

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace mixotron {

enum class Program { Mixer, Setup, Cratefiler };

// Reads one environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process's own environment.
std::optional<std::string> processEnvironment(std::string_view name);

struct CommandLine {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  // --data-folder: keep the files in the user's data folder, not the current one.
  bool useDataFolder = false;
  // With Action::Error: what was wrong, one line without the program's name.
  std::string error;
};

// Reads the arguments after the program's name. Options act in the order given, as
// GNU getopt does: the first --help, --version or wrong argument decides. Long
// options may be shortened to any unambiguous prefix.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The name of the program's desktop entry without ".desktop" (org.mixotron.Mixotron,
// ...): the window system matches the program's windows to their menu entry and
// icon by it.
std::string desktopEntryName(Program program);

// The texts of --help and --version; `name` is the name the program was started by.
std::string helpText(Program program, std::string_view name);
std::string versionText(Program program, std::string_view name);

// Why no window could be opened, in one line, or nullopt when a display is there
// (or the chosen Qt platform needs none, as the offscreen one of the tests).
std::optional<std::string> missingDisplay(const EnvironmentLookup& environment);

// $XDG_DATA_HOME/Mixotron, or ~/.local/share/Mixotron when that is unset, empty or
// not absolute. Empty when not even HOME is known.
std::filesystem::path userDataFolder(const EnvironmentLookup& environment);

// Creates the folder when missing (private to the user, as the XDG rules ask) and
// makes it the current folder. Returns the reason on failure, empty on success.
std::string enterFolder(const std::filesystem::path& folder);

// Everything above in order, for main(): returns the exit status when the program
// must end now (help or version shown: 0; a wrong argument: 2; no display, or the
// data folder unusable: 1), or nullopt when it goes on to open its window.
std::optional<int> startFromCommandLine(Program program, int argc, const char* const* argv,
                                        std::ostream& out, std::ostream& err,
                                        const EnvironmentLookup& environment);

// The same on the process's own streams and environment.
std::optional<int> startFromCommandLine(Program program, int argc, const char* const* argv);

}  // namespace mixotron
