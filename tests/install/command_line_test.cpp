// The programs' command line: --help, --version, wrong arguments, the check for a
// display and the move into the user's data folder, all before Qt starts.
#include "common/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/isolated_test.h"

namespace mixotron {
namespace {

using Action = CommandLine::Action;

// One parse case: the arguments without the program's own name, and the three fields
// parseCommandLine is expected to return for them.
struct ParseCase {
  std::vector<std::string> arguments;
  Action action;
  bool useDataFolder;
  std::string error;  // the whole error line, when action is Error
};

class ParseCommandLineTest : public ::testing::TestWithParam<ParseCase> {};

// All three fields are compared in every case, so an Error case also fixes useDataFolder;
// "--data-folder=/tmp", for example, must leave it false even though the option name was
// recognised.
TEST_P(ParseCommandLineTest, DecidesAsGnuGetoptWould) {
  const ParseCase& c = GetParam();
  const CommandLine line = parseCommandLine(c.arguments);
  EXPECT_EQ(line.action, c.action);
  EXPECT_EQ(line.useDataFolder, c.useDataFolder);
  EXPECT_EQ(line.error, c.error);
}

// Unique prefixes count as the whole option: "--data", "--h" and "--vers" are accepted. "--" ends
// the options, so a later "--help" becomes an operand and is rejected. Parsing stops at the first
// deciding argument, but "--data-folder" before "--help" still leaves useDataFolder true.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ParseCommandLineTest,
    ::testing::Values(
        ParseCase{{}, Action::Run, false, ""},
        ParseCase{{"--data-folder"}, Action::Run, true, ""},
        ParseCase{{"--data"}, Action::Run, true, ""},
        ParseCase{{"--help"}, Action::Help, false, ""},
        ParseCase{{"--h"}, Action::Help, false, ""},
        ParseCase{{"--version"}, Action::Version, false, ""},
        ParseCase{{"--vers"}, Action::Version, false, ""},
        ParseCase{{"--"}, Action::Run, false, ""},
        // The first deciding argument wins, as with getopt.
        ParseCase{{"--help", "--bogus"}, Action::Help, false, ""},
        ParseCase{{"--version", "--help"}, Action::Version, false, ""},
        ParseCase{{"--bogus", "--help"}, Action::Error, false, "unrecognized option '--bogus'"},
        ParseCase{{"--data-folder", "--help"}, Action::Help, true, ""},
        // Nothing else is taken: not short options, not Qt's own, not operands.
        ParseCase{{"-h"}, Action::Error, false, "unrecognized option '-h'"},
        ParseCase{{"-platform", "offscreen"}, Action::Error, false,
                  "unrecognized option '-platform'"},
        ParseCase{{"track.mp3"}, Action::Error, false, "unexpected argument 'track.mp3'"},
        ParseCase{{"-"}, Action::Error, false, "unexpected argument '-'"},
        ParseCase{{""}, Action::Error, false, "unexpected argument ''"},
        ParseCase{{"--", "--help"}, Action::Error, false, "unexpected argument '--help'"},
        ParseCase{{"--help=yes"}, Action::Error, false,
                  "option '--help' doesn't allow an argument"},
        ParseCase{{"--data-folder=/tmp"}, Action::Error, false,
                  "option '--data-folder' doesn't allow an argument"},
        ParseCase{{"--helpme"}, Action::Error, false, "unrecognized option '--helpme'"},
        ParseCase{{"---help"}, Action::Error, false, "unrecognized option '---help'"}));

using Environment = std::map<std::string, std::string>;

// The lambda captures the map by value, so the lookup outlives the Environment it was built from.
// A missing name gives nullopt, which stays distinct from a name set to "", and the cases rely on
// that difference.
EnvironmentLookup lookupIn(const Environment& environment) {
  return [environment](std::string_view name) -> std::optional<std::string> {
    const auto found = environment.find(std::string(name));
    if (found == environment.end()) return std::nullopt;
    return found->second;
  };
}

// missing is true when missingDisplay is expected to return a problem message for this
// environment.
struct DisplayCase {
  Environment environment;
  bool missing;
};

class MissingDisplayTest : public ::testing::TestWithParam<DisplayCase> {};

// Beyond whether a message appears, only two things are fixed: it names DISPLAY and it is a single
// line. The rest of the wording is free.
TEST_P(MissingDisplayTest, NeedsADisplayOnlyForWindowingPlatforms) {
  const DisplayCase& c = GetParam();
  const std::optional<std::string> problem = missingDisplay(lookupIn(c.environment));
  EXPECT_EQ(problem.has_value(), c.missing);
  if (problem) {
    EXPECT_NE(problem->find("DISPLAY"), std::string::npos);
    EXPECT_EQ(problem->find('\n'), std::string::npos) << "one line only";
  }
}

// Traced rules: an empty DISPLAY counts as unset. "xcb" needs DISPLAY, even when WAYLAND_DISPLAY
// is given. Text after ':' ("xcb:nograb") does not change the platform. In a ';' list
// ("wayland;xcb") one usable entry is enough. "wayland-egl" is satisfied by WAYLAND_DISPLAY, and
// ";" names no platform at all, so it counts as missing.
INSTANTIATE_TEST_SUITE_P(
    Environments, MissingDisplayTest,
    ::testing::Values(DisplayCase{{}, true},
                      DisplayCase{{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, true},
                      DisplayCase{{{"DISPLAY", ":0"}}, false},
                      DisplayCase{{{"WAYLAND_DISPLAY", "wayland-0"}}, false},
                      DisplayCase{{{"QT_QPA_PLATFORM", "offscreen"}}, false},
                      DisplayCase{{{"QT_QPA_PLATFORM", "minimal"}}, false},
                      DisplayCase{{{"QT_QPA_PLATFORM", "xcb"}}, true},
                      DisplayCase{{{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "w"}}, true},
                      DisplayCase{{{"QT_QPA_PLATFORM", "xcb:nograb"}, {"DISPLAY", ":1"}}, false},
                      DisplayCase{{{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":1"}}, true},
                      DisplayCase{{{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":1"}}, false},
                      DisplayCase{{{"QT_QPA_PLATFORM", "wayland-egl"}, {"WAYLAND_DISPLAY", "w"}},
                                  false},
                      DisplayCase{{{"QT_QPA_PLATFORM", ";"}}, true}));

// folder is the expected result; "" means no folder can be derived from the environment.
struct DataFolderCase {
  Environment environment;
  std::string folder;
};

class UserDataFolderTest : public ::testing::TestWithParam<DataFolderCase> {};

// Both sides are compared as paths, so the empty case expects a default-constructed path.
TEST_P(UserDataFolderTest, FollowsTheXdgRules) {
  const DataFolderCase& c = GetParam();
  EXPECT_EQ(userDataFolder(lookupIn(c.environment)), std::filesystem::path(c.folder));
}

// An absolute XDG_DATA_HOME wins and needs no HOME. An empty or relative one falls back to HOME
// plus ".local/share". With neither variable set, the result is empty.
INSTANTIATE_TEST_SUITE_P(
    Environments, UserDataFolderTest,
    ::testing::Values(
        DataFolderCase{{{"HOME", "/home/dj"}}, "/home/dj/.local/share/Mixotron"},
        DataFolderCase{{{"HOME", "/home/dj"}, {"XDG_DATA_HOME", "/data"}}, "/data/Mixotron"},
        DataFolderCase{{{"HOME", "/home/dj"}, {"XDG_DATA_HOME", ""}},
                       "/home/dj/.local/share/Mixotron"},
        // A relative XDG_DATA_HOME is invalid and ignored.
        DataFolderCase{{{"HOME", "/home/dj"}, {"XDG_DATA_HOME", "data"}},
                       "/home/dj/.local/share/Mixotron"},
        DataFolderCase{{{"XDG_DATA_HOME", "/data"}}, "/data/Mixotron"},
        DataFolderCase{{}, ""}));

// Runs the whole start sequence with its output captured.
struct Started {
  // nullopt when the start sequence goes on to run the program, as in every Run case below;
  // otherwise it is the exit status to end with.
  std::optional<int> status;
  std::string out;
  std::string err;
};

// argv points into `arguments`, which lives until start returns. It gets no trailing null: argc is
// its size, so an empty list passes argc 0.
Started start(Program program, std::vector<std::string> arguments, const Environment& environment) {
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  std::ostringstream out;
  std::ostringstream err;
  Started started;
  started.status = startFromCommandLine(program, static_cast<int>(argv.size()), argv.data(), out,
                                        err, lookupIn(environment));
  started.out = out.str();
  started.err = err.str();
  return started;
}

// An empty environment: no DISPLAY, no WAYLAND_DISPLAY, no HOME and no XDG_DATA_HOME.
const Environment kNoDisplay = {};

// Help and version are answered before any display check, so the empty environment still ends with
// 0. The name shown is the last part of argv[0]: "/usr/bin/mixotron-setup" gives "mixotron-setup"
// and "./cratefiler" gives "cratefiler".
TEST(StartFromCommandLineTest, HelpAndVersionNeedNoDisplayAndEndWithZero) {
  const Started help = start(Program::Setup, {"/usr/bin/mixotron-setup", "--help"}, kNoDisplay);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: mixotron-setup [OPTION]...\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("--data-folder"), std::string::npos);
  EXPECT_EQ(help.err, "");

  const Started version = start(Program::Cratefiler, {"./cratefiler", "--version"}, kNoDisplay);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("cratefiler (Mixotron) ", 0), 0u) << version.out;
  EXPECT_EQ(version.out.find('\n'), version.out.size() - 1) << "one line";
  EXPECT_EQ(version.err, "");
}

// Each text names the file its own program reads, and every line is kept within 80 columns.
TEST(StartFromCommandLineTest, EveryProgramHasItsOwnHelp) {
  const std::string mixer = helpText(Program::Mixer, "mixotron");
  const std::string setup = helpText(Program::Setup, "setup");
  const std::string cratefiler = helpText(Program::Cratefiler, "cratefiler");
  EXPECT_NE(mixer, setup);
  EXPECT_NE(setup, cratefiler);
  EXPECT_NE(mixer.find("Mixotron.idb"), std::string::npos);
  EXPECT_NE(cratefiler.find("mp3DataBase.txt"), std::string::npos);
  for (const std::string& text : {mixer, setup, cratefiler}) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(line.size(), 80u) << "fits a terminal: " << line;
    }
  }
}

// The window system finds a program's menu entry and icon by the name the program
// gives Qt: each name must be a desktop entry we install, for that program.
TEST(StartFromCommandLineTest, EachProgramNamesItsOwnDesktopEntry) {
  // The command each program is installed as; its desktop entry must contain exactly "TryExec="
  // followed by that command.
  const std::map<Program, std::string> commands = {
      {Program::Mixer, "mixotron"},
      {Program::Setup, "mixotron-setup"},
      {Program::Cratefiler, "cratefiler"}};
  for (const auto& [program, command] : commands) {
    const std::filesystem::path entry = std::filesystem::path(MIXOTRON_DESKTOP_DIR) /
                                        (desktopEntryName(program) + ".desktop");
    std::ifstream file(entry);
    // A missing entry ends the test at once, since reading it would prove nothing.
    ASSERT_TRUE(file) << entry;
    std::string line;
    bool names = false;
    while (std::getline(file, line)) names |= line == "TryExec=" + command;
    EXPECT_TRUE(names) << entry << " starts " << command;
  }
}

// DISPLAY is set so that only the argument can be at fault. The error goes to err alone, prefixed
// with the program name and ending with a pointer to --help.
TEST(StartFromCommandLineTest, AWrongArgumentIsOneLineAndStatusTwo) {
  const Started wrong = start(Program::Mixer, {"mixotron", "--bogus"}, {{"DISPLAY", ":0"}});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err, "mixotron: unrecognized option '--bogus' (try 'mixotron --help')\n");
}

// Without any display the start ends with 1, and the single line begins "mixotron: no display".
TEST(StartFromCommandLineTest, NoDisplayIsOneLineAndStatusOne) {
  const Started started = start(Program::Mixer, {"mixotron"}, kNoDisplay);
  EXPECT_EQ(started.status, 1);
  EXPECT_EQ(started.err.rfind("mixotron: no display", 0), 0u) << started.err;
  EXPECT_EQ(started.err.find('\n'), started.err.size() - 1) << "one line";
}

// An empty argv[0] gives no usable name, so messages use the installed command "mixotron-setup".
// With no argv at all and a display present, the start still goes on.
TEST(StartFromCommandLineTest, AnEmptyProgramNameFallsBackToTheInstalledOne) {
  const Started started = start(Program::Setup, {""}, kNoDisplay);
  EXPECT_EQ(started.err.rfind("mixotron-setup: ", 0), 0u) << started.err;
  const Started none = start(Program::Mixer, {}, {{"DISPLAY", ":0"}});
  EXPECT_EQ(none.status, std::nullopt);
}

// IsolatedTest supplies tempDir(); these tests set HOME or XDG_DATA_HOME inside it and may change
// the current folder.
class DataFolderTest : public testing::IsolatedTest {};

// Without --data-folder nothing is created under HOME: ".local" must not appear and the current
// folder stays.
TEST_F(DataFolderTest, WithoutTheOptionTheCurrentFolderStays) {
  const std::filesystem::path before = std::filesystem::current_path();
  const Started started =
      start(Program::Mixer, {"mixotron"}, {{"DISPLAY", ":0"}, {"HOME", tempDir().string()}});
  EXPECT_EQ(started.status, std::nullopt);
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_FALSE(std::filesystem::exists(tempDir() / ".local"));
}

// Starting from "elsewhere" proves that the current folder really moves. Both ".local" (two
// parents up from the data folder) and the data folder itself must have mode 0700 once the
// permission bits are masked with 0777.
TEST_F(DataFolderTest, TheOptionCreatesAndEntersThePrivateDataFolder) {
  std::filesystem::create_directories(tempDir() / "elsewhere");
  std::filesystem::current_path(tempDir() / "elsewhere");
  const Started started = start(Program::Cratefiler, {"cratefiler", "--data-folder"},
                                {{"DISPLAY", ":0"}, {"HOME", tempDir().string()}});
  EXPECT_EQ(started.status, std::nullopt);
  EXPECT_EQ(started.err, "");
  const std::filesystem::path folder = tempDir() / ".local" / "share" / "Mixotron";
  EXPECT_EQ(std::filesystem::current_path(), folder);
  for (const std::filesystem::path& created : {folder.parent_path().parent_path(), folder}) {
    struct stat info {};
    ASSERT_EQ(::stat(created.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << created;
  }
}

// The offscreen platform needs no display. An existing data folder is entered as it is, and its
// file keeps every byte, "\r\n" included.
TEST_F(DataFolderTest, AnExistingDataFolderAndItsFilesAreKept) {
  const std::filesystem::path folder = tempDir() / "data" / "Mixotron";
  std::filesystem::create_directories(folder);
  writeBytes(folder / "mp3DataBase.txt", "CD1=/music/a.mp3\r\n");
  const Started started = start(Program::Mixer, {"mixotron", "--data-folder"},
                                {{"QT_QPA_PLATFORM", "offscreen"},
                                 {"XDG_DATA_HOME", (tempDir() / "data").string()}});
  EXPECT_EQ(started.status, std::nullopt);
  EXPECT_EQ(std::filesystem::current_path(), folder);
  EXPECT_EQ(readBytes(folder / "mp3DataBase.txt"), "CD1=/music/a.mp3\r\n");
}

// A regular file where the data path should be blocks the folder. The start ends with 1, the
// message begins with "cannot create" and the path, the file is left intact and the current folder
// stays. With neither HOME nor XDG_DATA_HOME set, the exact line names HOME as the cause.
TEST_F(DataFolderTest, AnUnusableDataFolderIsOneLineAndStatusOne) {
  const std::filesystem::path before = std::filesystem::current_path();
  writeBytes(tempDir() / "data", "a file where the folder should be");
  const Started blocked = start(Program::Setup, {"setup", "--data-folder"},
                                {{"DISPLAY", ":0"}, {"XDG_DATA_HOME", (tempDir() / "data").string()}});
  EXPECT_EQ(blocked.status, 1);
  EXPECT_EQ(blocked.err.rfind("setup: cannot create " + (tempDir() / "data").string(), 0), 0u)
      << blocked.err;
  EXPECT_EQ(readBytes(tempDir() / "data"), "a file where the folder should be");
  EXPECT_EQ(std::filesystem::current_path(), before);

  const Started homeless = start(Program::Setup, {"setup", "--data-folder"}, {{"DISPLAY", ":0"}});
  EXPECT_EQ(homeless.status, 1);
  EXPECT_EQ(homeless.err, "setup: cannot find the user's data folder: HOME is not set\n");
}

}  // namespace
}  // namespace mixotron
