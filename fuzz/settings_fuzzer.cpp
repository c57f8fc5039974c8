// The settings file on any bytes: REGEDIT4 text that the setup tool, the mixer, an
// older run, a dotfile manager or a text editor may have written. Loading must give
// defaults for what it cannot read; saving must keep everything else as it was, and
// what it writes must read back as written.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/settings.h"
#include "fuzz/fuzz_support.h"
#include "platform/settings_file.h"

namespace {

using mixotron::Settings;
using mixotron::fuzz::require;
using mixotron::platform::SettingsKey;
using mixotron::platform::SettingsValue;

bool sameSettings(const Settings& a, const Settings& b) {
  return a.optimizedBeatDetection == b.optimizedBeatDetection && a.useWaveOut == b.useWaveOut &&
         a.useGdi == b.useGdi && a.use3DCard == b.use3DCard && a.useTwoCards == b.useTwoCards &&
         a.useMixTable == b.useMixTable && a.swap3DOutput == b.swap3DOutput &&
         a.soundCardGuid == b.soundCardGuid && a.soundCard1Guid == b.soundCard1Guid &&
         a.soundCard2Guid == b.soundCard2Guid && a.initialFolder == b.initialFolder &&
         a.columnWidths == b.columnWidths && a.bandWidths == b.bandWidths &&
         a.coolColor == b.coolColor && a.headphoneOutput == b.headphoneOutput;
}

// The folder as Settings::save stores it: its whole items and the ending zero; the
// desktop (a list that starts with the ending zero) as that zero alone; any other
// list without a whole item is not stored, so the value already in the file stays.
std::optional<std::vector<uint8_t>> storedFolder(const Settings& settings) {
  if (!settings.initialFolder) return std::nullopt;
  const std::vector<uint8_t>& folder = *settings.initialFolder;
  const size_t size = mixotron::itemListSize(folder);
  if (size == 0 && folder.size() >= 2 && folder[0] == 0 && folder[1] == 0) {
    return std::vector<uint8_t>{0, 0};
  }
  if (size == 0) return settings.initialFolder;
  std::vector<uint8_t> list(settings.initialFolder->begin(),
                            settings.initialFolder->begin() + static_cast<std::ptrdiff_t>(size));
  list.insert(list.end(), {0, 0});
  return list;
}

// The mixer's start and shutdown: load, save its own values, and the next start
// must find the same settings.
void loadSaveAndReload(const std::filesystem::path& file) {
  Settings settings;
  std::string fatal;
  const bool valid = settings.load(fatal);
  require(valid == fatal.empty(), "the fatal message disagrees with the result");
  if (!valid) return;  // the mixer stops here
  require(settings.save(true), "the settings could not be saved");

  Settings expected = settings;
  expected.initialFolder = storedFolder(settings);
  Settings reloaded;
  require(reloaded.load(file, fatal), "the saved settings became invalid");
  require(sameSettings(reloaded, expected), "the saved settings read back differently");
}

// A value with the name, type and bytes from the input's start, written through the
// key and read back: whatever the writer writes, the reader must read.
void roundTripValue(const std::filesystem::path& file, std::string_view bytes) {
  static const std::string_view kNames[] = {"", "Fuzz", "a\"b\\", "\\", "x=y", "[k]", " spaced "};
  static const uint32_t kTypes[] = {1, 3, 4, 0, 7, 0xFFFFFFFF};
  const size_t selector = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]);
  const std::string_view name = kNames[selector % std::size(kNames)];
  SettingsValue value;
  value.type = kTypes[selector / std::size(kNames) % std::size(kTypes)];
  const std::string_view content = bytes.substr(0, 40);
  value.data.assign(content.begin(), content.end());

  std::optional<SettingsKey> key = SettingsKey::create(file, "HKEY_CURRENT_USER\\Fuzz");
  require(key.has_value(), "a written settings file became unreadable");
  require(key->set(name, value), "a storable name was refused");
  require(key->commit(), "the key could not be committed");
  std::optional<SettingsKey> reopened = SettingsKey::open(file, "HKEY_CURRENT_USER\\Fuzz");
  require(reopened.has_value(), "the committed key is gone");
  SettingsValue readBack;
  require(reopened->query(name, readBack), "the committed value is gone");
  require(readBack == value, "the committed value reads back differently");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("XDG_CONFIG_HOME", mixotron::fuzz::scratchFolder().c_str(), 1);
  std::filesystem::create_directories(mixotron::fuzz::scratchFolder() / "Mixotron");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = mixotron::fuzz::asText(data, size);
  const std::filesystem::path file = mixotron::platform::settingsFilePath();
  require(file == mixotron::fuzz::scratchFolder() / "Mixotron" / "Mixotron.reg",
          "the settings file is not in the scratch folder");
  mixotron::fuzz::writeFile(file, bytes);

  // Every key of a file in any state: open must answer, never crash.
  for (std::string_view keyPath : {std::string_view(mixotron::kSettingsKeyPath),
                                   std::string_view(""), std::string_view("Fuzz")}) {
    if (std::optional<SettingsKey> key = SettingsKey::open(file, keyPath)) {
      SettingsValue value;
      key->query("", value);
      key->query(mixotron::kInitialFolderValue, value);
    }
  }
  loadSaveAndReload(file);
  roundTripValue(file, bytes);
  return 0;
}
