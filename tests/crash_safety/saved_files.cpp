/*
 * Builds each kind of save in the test folder. A constructor writes the previous file with plain
 * streams, then the program's own classes load it and make in-memory changes, either in the
 * constructor or in prepare(), so that save() writes different bytes. loaded() reads the file back
 * through the same classes, which allows a comparison of what the program sees before and after a
 * save. The factories at the end choose the class, and for the track cache also the way the save
 * happens.
 */
#include "tests/crash_safety/saved_files.h"

#include "common/settings.h"
#include "cratefiler/music_database.h"
#include "mixer/browser/playlist_file.h"
#include "mixer/deck/track_info_cache.h"
#include "platform/settings_file.h"
#include "tests/support/file_size_limit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace mixotron::testing {

namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& bytes) {
  // The settings path may lie in a folder that does not exist yet, so the folders are made first.
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

template <typename... Args>
std::string formatted(const char* format, Args... args) {
  char text[160];
  // snprintf cuts off text past 159 characters and always ends it with a terminator.
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// --- The music database ---

std::string databaseEntry(size_t number) {
  // Entries come twelve to a disc: number 25 gives disc 2, artist 25, album 2, track 1.
  return formatted("Disc %05zu=/music/Artist %zu/Album %zu/Track %02zu.mp3", number / 12,
                   number % 997, number / 12, number % 12);
}

class MusicDatabaseSave : public SaveUnderTest {
 public:
  explicit MusicDatabaseSave(size_t lines) {
    std::string text;
    // The file on disk uses CRLF line ends.
    for (size_t line = 0; line < lines; ++line) text += databaseEntry(line) + "\r\n";
    writeFile(file(), text);
    std::string error;
    EXPECT_TRUE(database_.open(&error)) << error;
    // Adds lines / 8 + 2 entries numbered after the existing ones (3 for 12 lines), then deletes
    // the first entry and one from the middle, so the save both adds and removes entries.
    for (size_t added = 0; added < lines / 8 + 2; ++added) database_.add(databaseEntry(lines + added));
    database_.deleteAt(0);
    database_.deleteAt(database_.count() / 2);
  }

  fs::path file() const override { return fs::current_path() / "mp3DataBase.txt"; }
  std::optional<bool> save() override { return database_.save(); }

  std::string loaded() override {
    cratefiler::MusicDatabase fresh;
    if (!fresh.open()) return "<unreadable>";
    std::string entries;
    // append returns the string, so each entry ends with its own newline.
    for (size_t index = 0; index < fresh.count(); ++index) entries.append(fresh.entry(index)) += "\n";
    return entries;
  }

 private:
  cratefiler::MusicDatabase database_;
};

// --- The track info cache ---

const int32_t kToday = dateStampOf(2000, 4, 4);
// Records on disk carry a date stamp one day before the one the cache is opened with.
const int32_t kYesterday = dateStampOf(2000, 4, 3);

TrackInfo trackRecord(size_t number) {
  TrackInfo info;
  // Steps of 131 give every record number its own size key.
  info.sizeKey = static_cast<uint32_t>(3'000'000 + number * 131);
  info.nameSum = static_cast<int32_t>(number % 977);
  info.bpm = 100.0f + static_cast<float>(number % 60);
  info.startPoint = 0.01f;
  info.endPoint = 0.97f;
  info.startPeak = 700;
  info.endPeak = 300;
  info.bpmConfidence = static_cast<int32_t>(number % 40);
  info.peakMax = 1000;
  info.dateStamp = kYesterday;
  info.detectorMode = 1;
  return info;
}

std::string encoded(const std::vector<TrackInfo>& records) {
  // Records are laid end to end at kRecordSize bytes each. This same encoding writes the file in
  // the constructor and turns loaded records into comparable bytes.
  std::string bytes(records.size() * TrackInfo::kRecordSize, '\0');
  for (size_t index = 0; index < records.size(); ++index) {
    records[index].encode(reinterpret_cast<uint8_t*>(bytes.data()) + index * TrackInfo::kRecordSize);
  }
  return bytes;
}

class TrackCacheSave : public SaveUnderTest {
 public:
  enum class Way { bySave, atShutdown, carryingUnloadedRecords };

  TrackCacheSave(size_t records, Way way) : records_(records), way_(way) {
    std::vector<TrackInfo> onDisk;
    for (size_t number = 0; number < records; ++number) onDisk.push_back(trackRecord(number));
    writeFile(file(), encoded(onDisk));
  }

  fs::path file() const override { return fs::current_path() / TrackInfoCache::kFileName; }

  void prepare() override {
    // Holding half of the records makes the save copy the other half over from the old file; the
    // other ways use the default cap.
    const size_t held = way_ == Way::carryingUnloadedRecords
                            ? records_ / 2
                            : TrackInfoCache::kDefaultMaxLoadedRecords;
    // The cache is built in prepare(), so when the save is to be killed it loads the old file
    // inside the child process.
    cache_ = std::make_unique<TrackInfoCache>(file(), true, kToday, held);
    // For 10 records this stores 3 new ones, numbered 10 to 12.
    for (size_t added = 0; added < records_ / 8 + 2; ++added) {
      cache_->store(trackRecord(records_ + added));
    }
    // Storing record 0 again with another bpm changes an existing record as well as adding new
    // ones.
    TrackInfo reanalysed = trackRecord(0);
    reanalysed.bpm = 127.5f;
    cache_->store(reanalysed);
  }

  std::optional<bool> save() override {
    if (way_ == Way::atShutdown) {
      // At shutdown the save is the one the cache makes when it is destroyed, and it reports no
      // result.
      cache_.reset();
      return std::nullopt;
    }
    return cache_->save();
  }

  // The cache saves itself once more when it goes; that save is not the one under
  // test, and with no room at all it fails at its first byte, leaving the file be.
  void finish() override {
    FileSizeLimit noRoom(0);
    cache_.reset();
  }

  std::string loaded() override {
    // A fresh cache loads the file, and its records are encoded to bytes that compare.
    TrackInfoCache fresh(file(), true, kToday);
    return encoded(fresh.records());
  }

 private:
  size_t records_;
  Way way_;
  std::unique_ptr<TrackInfoCache> cache_;
};

// --- The settings file ---

std::string settingsText(size_t otherValues) {
  // The mixer's key holds default column and band widths. Another key follows with `otherValues`
  // entries, so the file being rewritten also holds values that are not the mixer's.
  std::string text =
      "REGEDIT4\n"
      "\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n"
      "\"Optimized beat detection\"=dword:00000001\n"
      "\"Use DirectSound\"=dword:00000001\n"
      "\"Sound card GUID\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f\n"
      "\"Initial folder\"=hex:03,00,41,00,00\n";
  for (size_t column = 0; column < kColumnWidthValues.size(); ++column) {
    // Each width is written as eight hex digits.
    text += formatted("\"C%zu\"=dword:%08x\n", column, static_cast<unsigned>(kDefaultColumnWidths[column]));
  }
  for (size_t band = 0; band < kBandWidthValues.size(); ++band) {
    text += formatted("\"B%zu\"=dword:%08x\n", band, static_cast<unsigned>(kDefaultBandWidths[band]));
  }
  text += "\n[HKEY_CURRENT_USER\\Software\\Another program]\n";
  for (size_t value = 0; value < otherValues; ++value) {
    text += formatted("\"Value %zu\"=\"kept as it is, %zu\"\n", value, value * 7);
  }
  return text;
}

std::string describeLayout(const Settings& settings) {
  std::string text;
  // Compares only the layout values that the mixer reads back, not the text of the file.
  for (int width : settings.columnWidths) text += std::to_string(width) + " ";
  for (int width : settings.bandWidths) text += std::to_string(width) + " ";
  if (settings.initialFolder) {
    for (uint8_t byte : *settings.initialFolder) text += std::to_string(byte) + ",";
  }
  return text;
}

class SettingsSave : public SaveUnderTest {
 public:
  explicit SettingsSave(size_t otherValues) {
    writeFile(file(), settingsText(otherValues));
    std::string fatal;
    EXPECT_TRUE(settings_.load(file(), fatal)) << fatal;
    for (size_t column = 0; column < settings_.columnWidths.size(); ++column) {
      // Sets the widths to 30, 31 and so on, by column index.
      settings_.columnWidths[column] = static_cast<int>(30 + column);
    }
    settings_.bandWidths = {100, 200, 300, 400, 500};
    settings_.initialFolder = std::vector<uint8_t>{4, 0, 0x42, 0x43, 0, 0};
  }

  fs::path file() const override { return platform::settingsFilePath(); }
  std::optional<bool> save() override { return settings_.save(file(), true); }

  std::string loaded() override {
    Settings fresh;
    std::string fatal;
    // A failed load returns its message, which never reads like a list of numbers, so it cannot
    // pass for a layout.
    if (!fresh.load(file(), fatal)) return fatal;
    return describeLayout(fresh);
  }

 private:
  Settings settings_;
};

// --- A playlist ---

std::vector<std::string> playlistPaths(size_t count, const char* folder) {
  std::vector<std::string> paths;
  for (size_t number = 0; number < count; ++number) {
    paths.push_back(formatted("/music/%s/Artist %zu - Title %zu.mp3", folder, number % 313, number));
  }
  return paths;
}

class PlaylistSave : public SaveUnderTest {
 public:
  // The edited list has one more path and a different folder, so every line changes and the file
  // grows.
  explicit PlaylistSave(size_t paths) : newPaths_(playlistPaths(paths + 1, "Edited")) {
    writeFile(file(), m3uText(playlistPaths(paths, "Before")));
  }

  fs::path file() const override { return fs::current_path() / "Saturday set.m3u"; }
  std::optional<bool> save() override { return writeM3uFile(file().string(), newPaths_); }

  std::string loaded() override {
    const auto paths = readPlaylistPaths(file().string());
    if (!paths) return "<unreadable>";
    std::string text;
    for (const std::string& path : *paths) text += path + "\n";
    return text;
  }

 private:
  std::vector<std::string> newPaths_;
};

}  // namespace

std::unique_ptr<SaveUnderTest> musicDatabaseSave(size_t lines) {
  return std::make_unique<MusicDatabaseSave>(lines);
}

// All three track cache factories share one class; the Way decides how save() and prepare()
// behave.
std::unique_ptr<SaveUnderTest> trackCacheSave(size_t records) {
  return std::make_unique<TrackCacheSave>(records, TrackCacheSave::Way::bySave);
}

std::unique_ptr<SaveUnderTest> trackCacheSaveAtShutdown(size_t records) {
  return std::make_unique<TrackCacheSave>(records, TrackCacheSave::Way::atShutdown);
}

std::unique_ptr<SaveUnderTest> trackCacheSaveCarryingUnloadedRecords(size_t records) {
  return std::make_unique<TrackCacheSave>(records, TrackCacheSave::Way::carryingUnloadedRecords);
}

std::unique_ptr<SaveUnderTest> settingsSave(size_t otherValues) {
  return std::make_unique<SettingsSave>(otherValues);
}

std::unique_ptr<SaveUnderTest> playlistSave(size_t paths) {
  return std::make_unique<PlaylistSave>(paths);
}

}  // namespace mixotron::testing
