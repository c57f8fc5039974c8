// The track info cache "Mixotron.idb" on any bytes: a headerless array of 48-byte
// records that an older run, a crash mid-write or a hand-made file may have left.
// Loading must keep what it read, lookups must hand the engine safe values, and a
// save must write back every record, the ones not held in memory included.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "mixer/deck/track_info_cache.h"

namespace {

using mixotron::TrackInfo;
using mixotron::TrackInfoCache;
using mixotron::fuzz::require;

constexpr int32_t kToday = 2048260;

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// What the engine may rely on in any record a lookup gives.
void checkSafe(const TrackInfo& info) {
  require(std::isfinite(info.bpm) && info.bpm >= 0.0f, "an unsafe tempo");
  for (float position : {info.startPoint, info.endPoint, info.cuePoint}) {
    require(std::isfinite(position) && position >= 0.0f && position <= 1.0f,
            "an unsafe position");
  }
  require(info.peakMax >= 1 && info.startPeak >= 0 && info.endPeak >= 0, "an unsafe peak");
}

// A name whose byte sum is `sum` when one can be made short: the way to reach a
// stored record through lookup, as the browser does with a file's real name.
std::string nameWithSum(int32_t sum) {
  std::string name;
  while (sum > 127 && name.size() < 64) {
    name.push_back(127);
    sum -= 127;
  }
  while (sum < -128 && name.size() < 64) {
    name.push_back(static_cast<char>(-128));
    sum += 128;
  }
  name.push_back(static_cast<char>(sum));
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = mixotron::fuzz::asText(data, size);
  const std::filesystem::path path = mixotron::fuzz::scratchFolder() / "Mixotron.idb";
  mixotron::fuzz::writeFile(path, bytes);

  const size_t wholeRecords = size / TrackInfo::kRecordSize;
  // A small limit now and then, so the records past it are carried over at save.
  const size_t maxLoaded = size % 3 == 0 ? 1 + size % 5 : TrackInfoCache::kDefaultMaxLoadedRecords;
  const bool optimized = size % 2 == 0;
  {
    TrackInfoCache cache(path, optimized, kToday, maxLoaded);
    require(cache.count() == wholeRecords, "records were lost at load");

    const std::vector<TrackInfo> records = cache.records();
    for (size_t i = 0; i < records.size() && i < 8; ++i) {
      const TrackInfo& record = records[i];
      const std::string trackPath = "/music/" + nameWithSum(record.nameSum);
      if (TrackInfoCache::nameSumOf(trackPath) != record.nameSum) continue;
      const TrackInfo found = cache.lookup(trackPath, record.sizeKey);
      require(found.sizeKey == record.sizeKey && found.nameSum == record.nameSum,
              "a lookup answered for another track");
      checkSafe(found);
    }
    for (const char* name : {"/music/a.mp3", "b", "", "/x/\xFF\x80.mp3"}) {
      checkSafe(cache.lookup(name, static_cast<uint32_t>(size)));
    }
    // Without a store the save writes the file's whole records back, byte for byte.
    require(cache.save(), "the cache could not be saved");
    require(fileBytes(path) == bytes.substr(0, wholeRecords * TrackInfo::kRecordSize),
            "a save without changes changed the file");

    TrackInfo fresh = cache.lookup("/music/Artist - New.mp3", 123456);
    fresh.bpm = 128.0f;
    cache.store(fresh);
    require(cache.lookup("/music/Artist - New.mp3", 123456).bpm == 128.0f,
            "a stored record was not found");
  }  // the destructor saves again

  // The stored record is in the file, first in file order for its key, so the next
  // run's lookup finds it; nothing else was lost or added.
  const std::string saved = fileBytes(path);
  require(saved.size() % TrackInfo::kRecordSize == 0, "the saved cache holds a partial record");
  const size_t savedRecords = saved.size() / TrackInfo::kRecordSize;
  require(savedRecords == wholeRecords || savedRecords == wholeRecords + 1,
          "the saved cache lost or gained records");
  const int32_t newNameSum = TrackInfoCache::nameSumOf("/music/Artist - New.mp3");
  for (size_t i = 0; i < savedRecords; ++i) {
    const TrackInfo record = TrackInfo::decode(
        reinterpret_cast<const uint8_t*>(saved.data()) + i * TrackInfo::kRecordSize);
    if (record.sizeKey != 123456 || record.nameSum != newNameSum) continue;
    require(record.bpm == 128.0f && record.dateStamp == kToday, "the stored record was not saved");
    return 0;
  }
  require(false, "the stored record is missing from the file");
  return 0;
}
