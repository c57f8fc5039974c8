#pragma once

// The settings file that stands in for the Windows registry: one typed text file in
// the REGEDIT4 form, shared by the mixer and the setup tool. Each program owns some
// values of the same key, so a key's changes are merged into the file as it is on
// disk at commit time rather than overwriting it with a stale copy.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mixotron::platform {

// Value types, numbered as the registry numbers them so that files exchanged with
// regedit mean the same thing. Other numbers are kept as they come.
inline constexpr uint32_t kSettingsString = 1;  // REG_SZ
inline constexpr uint32_t kSettingsBinary = 3;  // REG_BINARY
inline constexpr uint32_t kSettingsDword = 4;   // REG_DWORD

struct SettingsValue {
  uint32_t type = kSettingsBinary;
  // A dword's data is its 4 bytes, little-endian; a string's data is its text
  // without a terminating zero.
  std::vector<uint8_t> data;

  static SettingsValue dword(uint32_t number);
  static SettingsValue binary(std::vector<uint8_t> bytes);
  static SettingsValue text(std::string_view text);

  // The number of a REG_DWORD of exactly 4 bytes; none for any other type or size.
  std::optional<uint32_t> asDword() const;

  bool operator==(const SettingsValue&) const = default;
};

// $XDG_CONFIG_HOME/Mixotron/Mixotron.reg, or ~/.config/Mixotron/Mixotron.reg when
// XDG_CONFIG_HOME is unset, empty or not absolute.
std::filesystem::path settingsFilePath();

// One key of the settings file, such as "HKEY_LOCAL_MACHINE\Software\Mixotron".
// Key and value names compare without regard to case, as the registry's do.
// Changes stay pending until commit().
class SettingsKey {
 public:
  // The key as stored now; none when the file or the key does not exist or the file
  // cannot be read.
  static std::optional<SettingsKey> open(const std::filesystem::path& file,
                                         std::string_view keyPath);
  // Like open(), but a missing file or key is an empty key that commit() will add.
  // None when the folder cannot be made or an existing file cannot be read (writing
  // over a file we could not read would lose what it holds).
  static std::optional<SettingsKey> create(const std::filesystem::path& file,
                                           std::string_view keyPath);

  // The value as last read, with this key's pending changes applied.
  bool query(std::string_view name, SettingsValue& value) const;
  // False (and nothing changes) for a name that a line of the file cannot hold:
  // one with a line break or a zero byte.
  bool set(std::string_view name, SettingsValue value);
  void remove(std::string_view name);

  // Reads the file again as it is now, applies this key's pending changes to it and
  // replaces it atomically, so values that another program wrote meanwhile, other
  // keys, comments and lines this reader cannot understand all stay. False when the
  // file cannot be read or written; the pending changes are then kept.
  bool commit();

 private:
  using NamedValue = std::pair<std::string, SettingsValue>;
  using Change = std::pair<std::string, std::optional<SettingsValue>>;

  SettingsKey(std::filesystem::path file, std::string keyPath, std::vector<NamedValue> values,
              bool exists);
  void recordChange(std::string_view name, std::optional<SettingsValue> value);

  std::filesystem::path file_;
  std::string keyPath_;
  std::vector<NamedValue> values_;
  std::vector<Change> pending_;
  bool existsInFile_ = false;
};

}  // namespace mixotron::platform
