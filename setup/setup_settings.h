#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/settings.h"
#include "platform/settings_file.h"
#include "setup/configuration_flags.h"

namespace mixotron::setup {

// The values of the settings store that the configuration window reads when it
// opens and writes when it closes: its flags and three sound devices.
//
// The window is stricter than the mixer: the mixer quietly takes a value of the
// wrong type as absent, but the window would then write its default over it at
// close, so a value it cannot read stops the program before anything is written.
class SetupSettings {
 public:
  // The three device values, in the order they are written.
  enum Device { kSoundCard = 0, kSoundCard1 = 1, kSoundCard2 = 2 };
  static constexpr int kDeviceCount = 3;

  // A device value as stored: none when absent, else its bytes (at most 16; a
  // shorter value matches no device and selects the first entry of the list).
  using StoredDevice = std::optional<std::vector<uint8_t>>;
  // A device as chosen in a list: its identifier, or none for the default device.
  using ChosenDevice = std::optional<SoundDeviceId>;

  struct Stored {
    ConfigurationFlags flags;
    std::array<StoredDevice, kDeviceCount> devices;
  };

  // What made a value unreadable, in words for the user.
  struct ReadError {
    std::string valueName;
    std::string problem;  // "is stored as text, but it must be ..."
  };

  // Reads the values, defaults for the absent ones. A flag that is not a
  // 4-byte dword, or a device value that is not binary or is longer than 16
  // bytes, gives the error of the first such value in the stored order.
  static std::optional<ReadError> read(const platform::SettingsKey& key, Stored& stored);

  // Sets the values into `key` in their fixed order: the flags as 0 or
  // 1, then the three devices, the default device deleting its value. Nothing is
  // written to the file until the key is committed.
  static void write(platform::SettingsKey& key, const ConfigurationFlags& flags,
                    const std::array<ChosenDevice, kDeviceCount>& devices);

  // The messages of the boxes the program shows when the file lets it down.
  static std::string readErrorMessage(const ReadError& error, const std::filesystem::path& file);
  // The settings file could not be opened: says what failed, its folder that
  // cannot be created or the file that cannot be read, and why.
  static std::string unusableFileMessage(const std::filesystem::path& file);
  static std::string writeErrorMessage(const std::filesystem::path& file);

  // A 3D card is played through DirectSound only: with "Use DirectSound" off the
  // mixer refuses to start. The question that offers to turn it on.
  static bool refusedByTheMixer(const ConfigurationFlags& flags);
  static std::string directSoundQuestion();
};

}  // namespace mixotron::setup
