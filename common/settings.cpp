/*
 * Loads the shared settings from a key in a settings file and writes back the mixer's own values.
 * Loading starts from defaults and overwrites a field only when its value is present with the
 * expected type (and size, for device ids). It then derives headphoneOutput and checks the
 * hardware combination. Saving creates the key, writes the folder and widths, and commits them in
 * one step.
 */
#include "common/settings.h"

#include <algorithm>

#include "platform/settings_file.h"

namespace mixotron {

namespace {

using platform::SettingsKey;
using platform::SettingsValue;

// An absent value gives nullopt, so every caller leaves its field at the default.
std::optional<uint32_t> readDword(const SettingsKey& key, std::string_view name) {
  SettingsValue value;
  if (!key.query(name, value)) return std::nullopt;
  return value.asDword();
}

// Booleans: the setup tool writes 0 or 1, but any non-zero number counts as set.
void readFlag(const SettingsKey& key, std::string_view name, bool& flag) {
  if (std::optional<uint32_t> number = readDword(key, name)) flag = *number != 0;
}

// "Use DirectSound" and "Use DirectDraw" name the preferred back-end; the settings
// keep the opposite flag, true when the value is 0.
void readInvertedFlag(const SettingsKey& key, std::string_view name, bool& flag) {
  if (std::optional<uint32_t> number = readDword(key, name)) flag = *number == 0;
}

void readWidth(const SettingsKey& key, std::string_view name, int& width) {
  // The stored number is reinterpreted as signed, so 0xFFFFFFFF reads back as -1. This undoes
  // writeWidths' cast of a negative width.
  if (std::optional<uint32_t> number = readDword(key, name)) width = static_cast<int32_t>(*number);
}

void readDeviceId(const SettingsKey& key, std::string_view name,
                  std::optional<SoundDeviceId>& id) {
  SettingsValue value;
  if (!key.query(name, value) || value.type != platform::kSettingsBinary) return;
  // Any length other than 16 leaves the id empty, so the default device is used.
  if (value.data.size() != kSoundDeviceIdSize) return;
  id.emplace();
  std::copy(value.data.begin(), value.data.end(), id->begin());
}

void readFolder(const SettingsKey& key, std::optional<std::vector<uint8_t>>& folder) {
  SettingsValue value;
  if (key.query(kInitialFolderValue, value) && value.type == platform::kSettingsBinary) {
    // Taken as stored, even if damaged; its items are checked only when written back by
    // writeFolder.
    folder = std::move(value.data);
  }
}

void readValues(const SettingsKey& key, Settings& settings) {
  readFlag(key, kOptimizedBeatDetectionValue, settings.optimizedBeatDetection);
  readInvertedFlag(key, kUseDirectSoundValue, settings.useWaveOut);
  readInvertedFlag(key, kUseDirectDrawValue, settings.useGdi);
  readFlag(key, kUse3DCardValue, settings.use3DCard);
  readFlag(key, kUseTwoCardsValue, settings.useTwoCards);
  readFlag(key, kUseMixTableValue, settings.useMixTable);
  readFlag(key, kSwap3DOutputValue, settings.swap3DOutput);
  readDeviceId(key, kSoundCardGuidValue, settings.soundCardGuid);
  readDeviceId(key, kSoundCard1GuidValue, settings.soundCard1Guid);
  readDeviceId(key, kSoundCard2GuidValue, settings.soundCard2Guid);
  readFolder(key, settings.initialFolder);
  // Names and widths pair by position, so "C0".."C15" fill columnWidths[0..15].
  for (size_t i = 0; i < kColumnWidthValues.size(); ++i) {
    readWidth(key, kColumnWidthValues[i], settings.columnWidths[i]);
  }
  for (size_t i = 0; i < kBandWidthValues.size(); ++i) {
    readWidth(key, kBandWidthValues[i], settings.bandWidths[i]);
  }
  readFlag(key, kCoolColorValue, settings.coolColor);
  readFlag(key, kInterpolatedPitchValue, settings.interpolatedPitch);
  readFlag(key, kBackgroundTempoAnalysisValue, settings.backgroundTempoAnalysis);
  if (auto number = readDword(key, kRecordingFormatValue)) settings.recordingFormat = *number;
  if (auto number = readDword(key, kTempoRangeValue)) settings.tempoRange = *number;
}

// Four zero widths would leave the database results without a visible column, which
// the user cannot drag back open; such a layout is taken as lost and reset.
void restoreHiddenResultColumns(std::array<int, 16>& widths) {
  constexpr size_t kFirst = 12;
  // Only when all four of entries 12..15 are zero; any single zero column is kept. For example,
  // {0,0,0,0} becomes {251,149,50,248}.
  if (std::all_of(widths.begin() + kFirst, widths.end(), [](int width) { return width == 0; })) {
    std::copy(kDefaultColumnWidths.begin() + kFirst, kDefaultColumnWidths.end(),
              widths.begin() + kFirst);
  }
}

void writeWidths(SettingsKey& key, std::span<const std::string_view> names,
                 std::span<const int> widths) {
  for (size_t i = 0; i < names.size(); ++i) {
    key.set(names[i], SettingsValue::dword(static_cast<uint32_t>(widths[i])));
  }
}

// The desktop has an empty list, written as just its ending zero, so a tree shown
// from the desktop opens there next time. A list without one whole item that is
// not the desktop's is damaged: nothing is written, and the folder an earlier run
// stored stays.
void writeFolder(SettingsKey& key, const std::optional<std::vector<uint8_t>>& folder) {
  if (!folder) return;
  // For example, {5,0,x,y,z,0,0} gives a size of 5. The item of 5 bytes fits, and the next count
  // is 0, which stops the walk. Bytes after the last whole item are dropped.
  size_t size = itemListSize(*folder);
  if (size == 0) {
    const bool desktop = folder->size() >= 2 && (*folder)[0] == 0 && (*folder)[1] == 0;
    if (desktop) key.set(kInitialFolderValue, SettingsValue::binary({0, 0}));
    return;
  }
  std::vector<uint8_t> list(folder->begin(), folder->begin() + static_cast<std::ptrdiff_t>(size));
  list.insert(list.end(), {0, 0});
  key.set(kInitialFolderValue, SettingsValue::binary(std::move(list)));
}

}  // namespace

bool isValidHardwareChoice(const HardwareChoice& choice) {
  // A 3D card excludes both two cards and waveOut, and a mixing table needs a 3D card or two
  // cards. For example, waveOut with two cards and a mixing table is valid.
  if (choice.use3DCard && choice.useTwoCards) return false;
  if (choice.use3DCard && choice.useWaveOut) return false;
  if (choice.useMixTable && !choice.use3DCard && !choice.useTwoCards) return false;
  return true;
}

size_t itemListSize(std::span<const uint8_t> list) {
  size_t size = 0;
  while (size + 2 <= list.size()) {
    // A little-endian 16-bit count that includes its own two bytes. The loop condition keeps
    // list.size() - size at 2 or more, so the subtraction below cannot wrap.
    size_t count = list[size] | static_cast<size_t>(list[size + 1]) << 8;
    if (count < 2 || count > list.size() - size) break;
    size += count;
  }
  return size;
}

HardwareChoice Settings::hardware() const {
  return {.useWaveOut = useWaveOut,
          .use3DCard = use3DCard,
          .useTwoCards = useTwoCards,
          .useMixTable = useMixTable};
}

bool Settings::load(std::string& fatalMessage) {
  return load(platform::settingsFilePath(), fatalMessage);
}

bool Settings::load(const std::filesystem::path& file, std::string& fatalMessage) {
  *this = Settings{};
  if (std::optional<SettingsKey> key = SettingsKey::open(file, kSettingsKeyPath)) {
    readValues(*key, *this);
    restoreHiddenResultColumns(columnWidths);
  }
  // Derived from the final flags after reading. For example, two cards without a mixing table sets
  // it to true.
  headphoneOutput = !useMixTable && (use3DCard || useTwoCards);
  // The defaults pass this check, so it can fail only because of stored values.
  if (isValidHardwareChoice(hardware())) return true;
  fatalMessage = kInvalidConfigurationMessage;
  return false;
}

bool Settings::save(bool rebarAvailable) const {
  return save(platform::settingsFilePath(), rebarAvailable);
}

bool Settings::save(const std::filesystem::path& file, bool rebarAvailable) const {
  std::optional<SettingsKey> key = SettingsKey::create(file, kSettingsKeyPath);
  // If the key cannot be created, nothing is written.
  if (!key) return false;
  writeFolder(*key, initialFolder);
  writeWidths(*key, kColumnWidthValues, columnWidths);
  // Without the rebar, the band widths already in the file stay as they were.
  if (rebarAvailable) writeWidths(*key, kBandWidthValues, bandWidths);
  return key->commit();
}

}  // namespace mixotron
