#pragma once

#include "mixer/deck/track_info.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mixotron {

// The track info cache: every record the mixer has learnt, kept in memory from
// start-up to shutdown and in the file "Mixotron.idb" of the current directory
// between runs (a headerless array of 48-byte records, most recently added first).
//
// The engine thread (deck loads) and the user-interface thread (browser listings,
// shutdown) both use it; one lock serialises lookup, store and save.
//
// Lookups answer exactly as a linear search from the first record in file order
// would, but through an index, so that listing a folder of a thousand tracks
// against a cache of a hundred thousand records stays instant.
class TrackInfoCache {
 public:
  static constexpr const char* kFileName = "Mixotron.idb";
  // More records than this are not held in memory (that would be 192 MiB); the rest
  // of such a file is carried over untouched when the cache is saved.
  static constexpr size_t kDefaultMaxLoadedRecords = size_t{4} << 20;

  // Reads "Mixotron.idb" of the current directory, creating it empty when it does
  // not exist. `optimizedBeatDetection` is the current detector setting.
  explicit TrackInfoCache(bool optimizedBeatDetection);
  TrackInfoCache(std::filesystem::path filePath, bool optimizedBeatDetection, int32_t today,
                 size_t maxLoadedRecords = kDefaultMaxLoadedRecords);
  // Writes the file back.
  ~TrackInfoCache();

  TrackInfoCache(const TrackInfoCache&) = delete;
  TrackInfoCache& operator=(const TrackInfoCache&) = delete;

  // The record of the file at `path` whose size is `fileSize`; a fresh record when
  // the cache has none. Never fails.
  TrackInfo lookup(std::string_view path, uint32_t fileSize) const;
  // Keeps `info` (nothing when its sizeKey is 0), dated today.
  void store(const TrackInfo& info);
  // Writes every record to the file, replacing it whole or not at all.
  bool save() const;

  size_t count() const;
  int32_t today() const { return today_; }
  const std::filesystem::path& filePath() const { return filePath_; }
  // The records in file order, first record first.
  std::vector<TrackInfo> records() const;

  // Sum of the bytes of the name after the last "/", each a signed 8-bit value.
  static int32_t nameSumOf(std::string_view path);

 private:
  using Key = uint64_t;
  static Key keyOf(uint32_t sizeKey, int32_t nameSum);
  static std::filesystem::path defaultFilePath();

  void load(size_t maxLoadedRecords);
  void index(size_t slot);

  std::filesystem::path filePath_;
  int32_t detectorMode_;
  int32_t today_;

  mutable std::mutex lock_;
  // Held newest last, so a new track is an append rather than a move of every
  // record; file order is the reverse of this.
  std::vector<TrackInfo> slots_;
  // For each key, the slot of the first record in file order that has it.
  std::unordered_map<Key, size_t> slotOfKey_;
  // Bytes of a file too large to hold whole, from where loading stopped: kept
  // after our records at the next save, so nothing stored is lost.
  mutable uint64_t unloadedTailOffset_ = 0;
  uint64_t unloadedTailBytes_ = 0;
};

}  // namespace mixotron
