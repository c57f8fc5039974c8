#include "common/command_line.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <system_error>

#ifndef MIXOTRON_VERSION
#define MIXOTRON_VERSION "unknown"
#endif

namespace mixotron {

namespace {

struct LongOption {
  std::string_view name;
  CommandLine::Action action;  // Run for --data-folder, which only sets a flag
};

constexpr std::array<LongOption, 3> kLongOptions = {{
    {"data-folder", CommandLine::Action::Run},
    {"help", CommandLine::Action::Help},
    {"version", CommandLine::Action::Version},
}};

CommandLine failure(std::string error) {
  CommandLine result;
  result.action = CommandLine::Action::Error;
  result.error = std::move(error);
  return result;
}

// The long option a "--name" argument stands for: an exact name, or the only one
// that starts with it. Sets `error` when there is none or more than one.
const LongOption* findLongOption(std::string_view name, const std::string& argument,
                                 std::string& error) {
  const LongOption* found = nullptr;
  std::string candidates;
  int matches = 0;
  for (const LongOption& option : kLongOptions) {
    if (option.name == name) return &option;
    if (option.name.substr(0, name.size()) == name) {
      found = &option;
      ++matches;
      candidates += " '--" + std::string(option.name) + "'";
    }
  }
  if (matches == 1) return found;
  if (matches == 0) {
    error = "unrecognized option '" + argument + "'";
  } else {
    error = "option '" + argument + "' is ambiguous; possibilities:" + candidates;
  }
  return nullptr;
}

struct ProgramTexts {
  std::string_view about;    // what the program is, after the usage line
  std::string_view dataUse;  // what --data-folder changes for it
};

ProgramTexts textsOf(Program program) {
  switch (program) {
    case Program::Mixer:
      return {"The Mixotron DJ mixer: two decks that play MP3 files, with tempo matching,\n"
              "beat alignment, cue, scratch, cross-fade and an automatic mix from a\n"
              "playlist. It is full screen; F6 shows every key and mouse action.\n",
              "keep the music database (mp3DataBase.txt), the track\n"
              "                     info cache (Mixotron.idb) and playlists in the user's\n"
              "                     data folder instead of the current folder\n"};
    case Program::Setup:
      return {"Mixotron Configuration: picks the sound hardware the mixer plays through\n"
              "(one of five set-ups, and which sound card serves which output) and plays a\n"
              "test sound on each card.\n",
              "work in the user's data folder instead of the current\n"
              "                     folder, as the mixer and the database maker do\n"};
    case Program::Cratefiler:
      return {"The Mixotron database maker: scans drives and CDs for MP3 files into the\n"
              "music database (mp3DataBase.txt), searches it and removes discs from it.\n",
              "keep the music database (mp3DataBase.txt) in the user's\n"
              "                     data folder instead of the current folder\n"};
  }
  return {};
}

// "Why" for a problem with a file or folder, from errno.
std::string reason(int error) { return std::generic_category().message(error); }

}  // namespace

std::optional<std::string> processEnvironment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine result;
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      return failure("unexpected argument '" + argument + "'");
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument.rfind("--", 0) != 0) return failure("unrecognized option '" + argument + "'");

    const std::string_view body = std::string_view(argument).substr(2);
    const std::size_t equals = body.find('=');
    std::string error;
    const LongOption* option = findLongOption(body.substr(0, equals), argument, error);
    if (option == nullptr) return failure(error);
    if (equals != std::string_view::npos) {
      return failure("option '--" + std::string(option->name) + "' doesn't allow an argument");
    }
    if (option->action != CommandLine::Action::Run) {
      result.action = option->action;
      return result;
    }
    result.useDataFolder = true;
  }
  return result;
}

std::string desktopEntryName(Program program) {
  switch (program) {
    case Program::Mixer:
      return "org.mixotron.Mixotron";
    case Program::Setup:
      return "org.mixotron.Setup";
    case Program::Cratefiler:
      return "org.mixotron.Cratefiler";
  }
  return {};
}

std::string helpText(Program program, std::string_view name) {
  const ProgramTexts texts = textsOf(program);
  std::string text = "Usage: " + std::string(name) + " [OPTION]...\n";
  text += texts.about;
  text += "\n      --data-folder  ";
  text += texts.dataUse;
  text +=
      "                     ($XDG_DATA_HOME/Mixotron, by default\n"
      "                     ~/.local/share/Mixotron, created when missing); the\n"
      "                     desktop menu starts the program this way\n"
      "      --help         display this help and exit\n"
      "      --version      output version information and exit\n"
      "\n"
      "Without --data-folder the files are those of the current folder. The settings\n"
      "live in $XDG_CONFIG_HOME/Mixotron/Mixotron.reg (by default ~/.config/Mixotron).\n";
  return text;
}

std::string versionText(Program, std::string_view name) {
  return std::string(name) + " (Mixotron) " MIXOTRON_VERSION "\n";
}

std::optional<std::string> missingDisplay(const EnvironmentLookup& environment) {
  const auto isSet = [&](std::string_view name) {
    const std::optional<std::string> value = environment(name);
    return value.has_value() && !value->empty();
  };
  const bool x11 = isSet("DISPLAY");
  const bool wayland = isSet("WAYLAND_DISPLAY");

  // QT_QPA_PLATFORM is a ';' list of "platform[:options]" that Qt tries in turn;
  // any one that can start is enough. Platforms other than X11 and Wayland
  // (offscreen, minimal, eglfs, linuxfb, vnc) need neither variable.
  const std::string platforms = environment("QT_QPA_PLATFORM").value_or("");
  bool anyNamed = false;
  std::size_t start = 0;
  while (start <= platforms.size()) {
    std::size_t end = platforms.find(';', start);
    if (end == std::string::npos) end = platforms.size();
    const std::string entry = platforms.substr(start, end - start);
    const std::string platform = entry.substr(0, entry.find(':'));
    start = end + 1;
    if (platform.empty()) continue;
    anyNamed = true;
    if (platform.rfind("xcb", 0) == 0) {
      if (x11) return std::nullopt;
    } else if (platform.rfind("wayland", 0) == 0) {
      if (wayland) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (!anyNamed && (x11 || wayland)) return std::nullopt;
  return std::string(
      "no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set "
      "(start it from a desktop session)");
}

std::filesystem::path userDataFolder(const EnvironmentLookup& environment) {
  const std::optional<std::string> dataHome = environment("XDG_DATA_HOME");
  if (dataHome && !dataHome->empty() && std::filesystem::path(*dataHome).is_absolute()) {
    return std::filesystem::path(*dataHome) / "Mixotron";
  }
  const std::optional<std::string> home = environment("HOME");
  if (!home || home->empty()) return {};
  return std::filesystem::path(*home) / ".local" / "share" / "Mixotron";
}

std::string enterFolder(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const std::filesystem::path& part : folder) {
    partial /= part;
    struct stat existing {};
    if (::stat(partial.c_str(), &existing) == 0) continue;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      return "cannot create " + partial.string() + ": " + reason(errno);
    }
  }
  std::error_code error;
  std::filesystem::current_path(folder, error);
  if (error) return "cannot enter " + folder.string() + ": " + error.message();
  return {};
}

std::optional<int> startFromCommandLine(Program program, int argc, const char* const* argv,
                                        std::ostream& out, std::ostream& err,
                                        const EnvironmentLookup& environment) {
  std::string name = argc > 0 && argv[0] != nullptr && argv[0][0] != '\0'
                         ? std::filesystem::path(argv[0]).filename().string()
                         : std::string();
  if (name.empty()) name = program == Program::Mixer ? "mixotron"
                           : program == Program::Setup ? "mixotron-setup" : "cratefiler";
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);

  const CommandLine line = parseCommandLine(arguments);
  switch (line.action) {
    case CommandLine::Action::Help:
      out << helpText(program, name) << std::flush;
      return 0;
    case CommandLine::Action::Version:
      out << versionText(program, name) << std::flush;
      return 0;
    case CommandLine::Action::Error:
      err << name << ": " << line.error << " (try '" << name << " --help')\n" << std::flush;
      return 2;
    case CommandLine::Action::Run:
      break;
  }
  if (const std::optional<std::string> problem = missingDisplay(environment)) {
    err << name << ": " << *problem << "\n" << std::flush;
    return 1;
  }
  if (line.useDataFolder) {
    const std::filesystem::path folder = userDataFolder(environment);
    const std::string problem = folder.empty()
                                    ? "cannot find the user's data folder: HOME is not set"
                                    : enterFolder(folder);
    if (!problem.empty()) {
      err << name << ": " << problem << "\n" << std::flush;
      return 1;
    }
  }
  return std::nullopt;
}

std::optional<int> startFromCommandLine(Program program, int argc, const char* const* argv) {
  return startFromCommandLine(program, argc, argv, std::cout, std::cerr, processEnvironment);
}

}  // namespace mixotron
