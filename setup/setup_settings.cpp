#include "setup/setup_settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace mixotron::setup {

namespace {

using platform::SettingsKey;
using platform::SettingsValue;

struct FlagField {
  std::string_view name;
  bool ConfigurationFlags::*flag;
};

// The fixed order of the flags, for reading and for writing.
constexpr std::array<FlagField, 8> kFlagFields = {{
    {kOptimizedBeatDetectionValue, &ConfigurationFlags::optimizedBeatDetection},
    {kUseDirectSoundValue, &ConfigurationFlags::useDirectSound},
    {kUseDirectDrawValue, &ConfigurationFlags::useDirectDraw},
    {kUse3DCardValue, &ConfigurationFlags::use3DCard},
    {kUseTwoCardsValue, &ConfigurationFlags::useTwoCards},
    {kUseMixTableValue, &ConfigurationFlags::useMixTable},
    {kSwap3DOutputValue, &ConfigurationFlags::swap3DOutput},
    {kInterpolatedPitchValue, &ConfigurationFlags::interpolatedPitch},
}};

constexpr std::array<std::string_view, SetupSettings::kDeviceCount> kDeviceNames = {
    kSoundCardGuidValue, kSoundCard1GuidValue, kSoundCard2GuidValue};

std::string typeInWords(const SettingsValue& value) {
  switch (value.type) {
    case platform::kSettingsString: return "as text";
    case platform::kSettingsDword: return "as a number";
    case platform::kSettingsBinary: return "as binary data";
    default: return "with the registry type " + std::to_string(value.type);
  }
}

std::optional<std::string> flagProblem(const SettingsValue& value) {
  if (value.asDword()) return std::nullopt;
  std::string stored = value.type == platform::kSettingsDword
                           ? "as a number of " + std::to_string(value.data.size()) + " bytes"
                           : typeInWords(value);
  return "is stored " + stored +
         ", but it must be a 4-byte number (dword:00000000 or dword:00000001)";
}

// The tempo range is one of the lower ends the window offers.
std::optional<std::string> tempoRangeProblem(const SettingsValue& value) {
  const std::optional<uint32_t> number = value.asDword();
  const auto& choices = kTempoRangeChoices;
  if (number && std::find(choices.begin(), choices.end(), *number) != choices.end()) {
    return std::nullopt;
  }
  const std::string stored =
      number ? "holds " + std::to_string(*number) : "is stored " + typeInWords(value);
  return stored + ", but it must be a 4-byte number: 0, 60, 70, 80, 90 or 100";
}

std::optional<std::string> deviceProblem(const SettingsValue& value) {
  const std::string expected =
      ", but it must be the 16 bytes of a sound device's identifier (hex:...)";
  if (value.type != platform::kSettingsBinary) return "is stored " + typeInWords(value) + expected;
  if (value.data.size() > kSoundDeviceIdSize) {
    return "holds " + std::to_string(value.data.size()) + " bytes" + expected;
  }
  return std::nullopt;
}

// What stands in the way of the settings file, found by trying again what opening
// and writing it do: making its folder, reading the file, writing in the folder.
std::string settingsFileProblem(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder)) {
      const std::string reason =
          error ? error.message() : std::make_error_code(std::errc::not_a_directory).message();
      return "The folder of the settings file\n" + folder.string() + "\ncannot be created: " +
             reason;
    }
  }
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno != ENOENT) {
    return "The settings file\n" + file.string() + "\ncannot be read: " + std::strerror(errno);
  }
  if (fd >= 0) {
    char byte;
    const bool read = ::read(fd, &byte, 1) >= 0;
    const int code = errno;
    ::close(fd);
    if (!read) {
      return "The settings file\n" + file.string() + "\ncannot be read: " + std::strerror(code);
    }
  }
  if (::access(folder.c_str(), W_OK) != 0) {
    return "The folder of the settings file\n" + folder.string() + "\ncannot be written: " +
           std::strerror(errno);
  }
  return "The settings file\n" + file.string() + "\ncannot be written";
}

}  // namespace

std::optional<SetupSettings::ReadError> SetupSettings::read(const SettingsKey& key,
                                                            Stored& stored) {
  stored = Stored{};
  SettingsValue value;
  for (const FlagField& field : kFlagFields) {
    if (!key.query(field.name, value)) continue;
    if (std::optional<std::string> problem = flagProblem(value)) {
      return ReadError{std::string(field.name), std::move(*problem)};
    }
    stored.flags.*field.flag = *value.asDword() != 0;
  }
  if (key.query(kTempoRangeValue, value)) {
    if (std::optional<std::string> problem = tempoRangeProblem(value)) {
      return ReadError{std::string(kTempoRangeValue), std::move(*problem)};
    }
    stored.flags.tempoRange = *value.asDword();
  }
  for (int device = 0; device < kDeviceCount; ++device) {
    if (!key.query(kDeviceNames[device], value)) continue;
    if (std::optional<std::string> problem = deviceProblem(value)) {
      return ReadError{std::string(kDeviceNames[device]), std::move(*problem)};
    }
    stored.devices[device] = std::move(value.data);
  }
  return std::nullopt;
}

void SetupSettings::write(SettingsKey& key, const ConfigurationFlags& flags,
                          const std::array<ChosenDevice, kDeviceCount>& devices) {
  for (const FlagField& field : kFlagFields) {
    key.set(field.name, SettingsValue::dword(flags.*field.flag ? 1 : 0));
  }
  key.set(kTempoRangeValue, SettingsValue::dword(flags.tempoRange));
  for (int device = 0; device < kDeviceCount; ++device) {
    if (const ChosenDevice& id = devices[device]) {
      key.set(kDeviceNames[device], SettingsValue::binary({id->begin(), id->end()}));
    } else {
      key.remove(kDeviceNames[device]);
    }
  }
}

std::string SetupSettings::readErrorMessage(const ReadError& error,
                                            const std::filesystem::path& file) {
  return "The value \"" + error.valueName + "\" in the settings file\n" + file.string() + "\n" +
         error.problem +
         ".\n\nMixotron Configuration stops here and leaves the file as it is. Correct or "
         "delete that value, then start it again.";
}

std::string SetupSettings::unusableFileMessage(const std::filesystem::path& file) {
  return settingsFileProblem(file) +
         ".\n\nMixotron Configuration stops here and leaves the file as it is.";
}

std::string SetupSettings::writeErrorMessage(const std::filesystem::path& file) {
  return "The configuration could not be saved:\n" + settingsFileProblem(file) +
         ".\nThe settings stored before stay as they were.";
}

// Judged by the mixer's own rule, for a configuration this window offers.
bool SetupSettings::refusedByTheMixer(const ConfigurationFlags& flags) {
  const HardwareChoice choice = {!flags.useDirectSound, flags.use3DCard, flags.useTwoCards,
                                 flags.useMixTable};
  return flags.validHardware() && !isValidHardwareChoice(choice);
}

std::string SetupSettings::directSoundQuestion() {
  return "The settings say \"Use DirectSound\" = 0, but a 3D sound card is played through "
         "DirectSound only: the mixer will refuse to start with this configuration.\n\n"
         "Turn \"Use DirectSound\" on?";
}

}  // namespace mixotron::setup
