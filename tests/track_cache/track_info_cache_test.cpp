#include "mixer/deck/track_info_cache.h"

#include "tests/support/file_size_limit.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <thread>

namespace mixotron {
namespace {

constexpr int32_t kToday = 2048260;      // 4 April 2000
constexpr int32_t kYesterday = 2048259;  // 3 April 2000

TrackInfo recordOf(uint32_t size, int32_t nameSum, float bpm) {
  TrackInfo info;
  info.sizeKey = size;
  info.nameSum = nameSum;
  info.bpm = bpm;
  info.peakMax = 1;
  info.detectorMode = 1;
  info.dateStamp = kYesterday;
  return info;
}

std::string encodeAll(const std::vector<TrackInfo>& records) {
  std::string bytes;
  for (const TrackInfo& info : records) {
    uint8_t record[TrackInfo::kRecordSize];
    info.encode(record);
    bytes.append(reinterpret_cast<const char*>(record), sizeof record);
  }
  return bytes;
}

class TrackInfoCacheTest : public testing::IsolatedTest {
 protected:
  std::filesystem::path cacheFile() const { return tempDir() / TrackInfoCache::kFileName; }

  std::unique_ptr<TrackInfoCache> openCache(bool optimized = true, size_t maxLoaded =
                                                TrackInfoCache::kDefaultMaxLoadedRecords) {
    return std::make_unique<TrackInfoCache>(cacheFile(), optimized, kToday, maxLoaded);
  }
};

TEST_F(TrackInfoCacheTest, DefaultLocationIsTheCurrentDirectoryAndTheFileIsCreated) {
  {
    TrackInfoCache cache(true);
    EXPECT_EQ(cache.filePath(), std::filesystem::current_path() / "Mixotron.idb");
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_TRUE(std::filesystem::exists(cacheFile()));
  }
  EXPECT_EQ(std::filesystem::file_size(cacheFile()), 0u);
}

TEST_F(TrackInfoCacheTest, NameSumIsTheSignedByteSumAfterTheLastSlash) {
  EXPECT_EQ(TrackInfoCache::nameSumOf("ab"), 'a' + 'b');
  EXPECT_EQ(TrackInfoCache::nameSumOf("/music/pop/ab"), 'a' + 'b');
  EXPECT_EQ(TrackInfoCache::nameSumOf("/music/pop/"), 0);
  // UTF-8 bytes of "é" are 0xc3 0xa9: -61 and -87 as signed bytes.
  EXPECT_EQ(TrackInfoCache::nameSumOf("/x/\xc3\xa9"), -61 - 87);
  // A backslash is an ordinary character of a Linux file name.
  EXPECT_EQ(TrackInfoCache::nameSumOf("/x/a\\b"), 'a' + '\\' + 'b');
}

TEST_F(TrackInfoCacheTest, UnknownTrackGivesAFreshRecordOfTheCurrentDetector) {
  auto cache = openCache(/*optimized=*/false);
  TrackInfo info = cache->lookup("/music/Song.mp3", 4000000);
  TrackInfo expected;
  expected.sizeKey = 4000000;
  expected.nameSum = TrackInfoCache::nameSumOf("Song.mp3");
  expected.peakMax = 1;
  expected.detectorMode = 0;
  EXPECT_EQ(info, expected);
  EXPECT_EQ(info.dateStamp, 0);  // never stored: the browser shows it as new
}

TEST_F(TrackInfoCacheTest, StoreDatesTheRecordAndLookupFindsItBySizeAndName) {
  auto cache = openCache();
  TrackInfo info = cache->lookup("/a/Song.mp3", 1234);
  info.bpm = 126.0f;
  info.cuePoint = 0.125f;
  cache->store(info);
  EXPECT_EQ(info.dateStamp, 0);  // the caller's copy keeps its date

  TrackInfo found = cache->lookup("/elsewhere/Song.mp3", 1234);
  EXPECT_EQ(found.bpm, 126.0f);
  EXPECT_EQ(found.cuePoint, 0.125f);
  EXPECT_EQ(found.dateStamp, kToday);

  EXPECT_EQ(cache->lookup("/a/Renamed.mp3", 1234).bpm, 0.0f);
  EXPECT_EQ(cache->lookup("/a/Song.mp3", 1235).bpm, 0.0f);
}

TEST_F(TrackInfoCacheTest, AnagramsOfTheSameSizeShareOneRecord) {
  auto cache = openCache();
  TrackInfo info = cache->lookup("/a/Tone.mp3", 5000);
  info.bpm = 99.0f;
  cache->store(info);
  EXPECT_EQ(cache->lookup("/b/Note.mp3", 5000).bpm, 99.0f);
  EXPECT_EQ(cache->count(), 1u);
}

TEST_F(TrackInfoCacheTest, StoringTwiceKeepsOneRecordWithTheLaterDate) {
  writeBytes(cacheFile(), encodeAll({recordOf(10, 1, 100.0f)}));
  {
    auto cache = openCache();
    TrackInfo info = cache->lookup("\x01", 10);
    EXPECT_EQ(info.dateStamp, kYesterday);
    info.bpm = 101.0f;
    cache->store(info);
    cache->store(info);
    EXPECT_EQ(cache->count(), 1u);
  }
  auto reread = openCache();
  ASSERT_EQ(reread->count(), 1u);
  EXPECT_EQ(reread->records()[0].bpm, 101.0f);
  EXPECT_EQ(reread->records()[0].dateStamp, kToday);
}

TEST_F(TrackInfoCacheTest, NewRecordsGoFirstAndTheFileIsWrittenInThatOrder) {
  const std::vector<TrackInfo> old = {recordOf(10, 1, 100.0f), recordOf(20, 2, 110.0f)};
  writeBytes(cacheFile(), encodeAll(old));
  TrackInfo added = recordOf(30, 3, 120.0f);
  {
    auto cache = openCache();
    cache->store(added);
  }
  added.dateStamp = kToday;
  EXPECT_EQ(readBytes(cacheFile()), encodeAll({added, old[0], old[1]}));
}

TEST_F(TrackInfoCacheTest, FirstRecordInFileOrderWinsForADuplicatedKey) {
  // A hand-merged file can hold one key twice; the first one answers, and a store
  // replaces that one only.
  writeBytes(cacheFile(), encodeAll({recordOf(10, 1, 100.0f), recordOf(10, 1, 50.0f)}));
  auto cache = openCache();
  EXPECT_EQ(cache->lookup("\x01", 10).bpm, 100.0f);
  TrackInfo info = cache->lookup("\x01", 10);
  info.bpm = 105.0f;
  cache->store(info);
  std::vector<TrackInfo> records = cache->records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].bpm, 105.0f);
  EXPECT_EQ(records[1].bpm, 50.0f);
}

TEST_F(TrackInfoCacheTest, OtherDetectorModeRestartsPeaksButKeepsPositions) {
  TrackInfo stored = recordOf(10, 1, 128.0f);
  stored.detectorMode = 0;
  stored.startPoint = 0.02f;
  stored.endPoint = 0.97f;
  stored.cuePoint = 0.1f;
  stored.startPeak = 300;
  stored.endPeak = 200;
  stored.peakMax = 900;
  stored.bpmConfidence = 14;
  writeBytes(cacheFile(), encodeAll({stored}));

  TrackInfo sameMode = openCache(/*optimized=*/false)->lookup("\x01", 10);
  EXPECT_EQ(sameMode, stored);

  TrackInfo found = openCache(/*optimized=*/true)->lookup("\x01", 10);
  EXPECT_EQ(found.bpm, 128.0f);
  EXPECT_EQ(found.bpmConfidence, 14);
  EXPECT_EQ(found.cuePoint, 0.1f);
  EXPECT_EQ(found.startPoint, 0.02f);
  EXPECT_EQ(found.endPoint, 0.97f);
  EXPECT_EQ(found.startPeak, 0);
  EXPECT_EQ(found.endPeak, 0);
  EXPECT_EQ(found.peakMax, 1);
  EXPECT_EQ(found.detectorMode, 1);
}

TEST_F(TrackInfoCacheTest, EmptySizeKeyIsNeverStored) {
  auto cache = openCache();
  cache->store(TrackInfo{});
  EXPECT_EQ(cache->count(), 0u);
}

TEST_F(TrackInfoCacheTest, FileOfHundredBytesYieldsTwoRecordsAndLosesItsTail) {
  std::string bytes = encodeAll({recordOf(10, 1, 100.0f), recordOf(20, 2, 110.0f)});
  bytes += "tail";
  writeBytes(cacheFile(), bytes);
  {
    auto cache = openCache();
    EXPECT_EQ(cache->count(), 2u);
    EXPECT_EQ(cache->lookup("\x02", 20).bpm, 110.0f);
  }
  EXPECT_EQ(std::filesystem::file_size(cacheFile()), 96u);
}

TEST_F(TrackInfoCacheTest, GarbageRecordsLoadAndLookupGivesSafeValues) {
  std::string garbage(48 * 3, '\xff');
  writeBytes(cacheFile(), garbage);
  auto cache = openCache();
  EXPECT_EQ(cache->count(), 3u);
  // All-ones: sizeKey 0xffffffff, nameSum -1, NaN floats, peakMax -1.
  TrackInfo info = cache->lookup("\xff", 0xffffffffu);
  EXPECT_EQ(info.bpm, 0.0f);
  EXPECT_EQ(info.startPoint, 0.0f);
  EXPECT_EQ(info.peakMax, 1);
  EXPECT_EQ(info.sizeKey, 0xffffffffu);
}

TEST_F(TrackInfoCacheTest, RecordsBeyondTheMemoryLimitAreCarriedOverOnSave) {
  std::vector<TrackInfo> old;
  for (int i = 0; i < 10; ++i) old.push_back(recordOf(100 + i, i, 90.0f + i));
  writeBytes(cacheFile(), encodeAll(old) + "xy");
  TrackInfo added = recordOf(999, 9, 140.0f);
  {
    auto cache = openCache(true, /*maxLoaded=*/4);
    EXPECT_EQ(cache->count(), 10u);
    EXPECT_EQ(cache->lookup("\x03", 103).bpm, 93.0f);
    EXPECT_EQ(cache->lookup("\x05", 105).bpm, 0.0f);  // not held
    cache->store(added);
    ASSERT_TRUE(cache->save());
    ASSERT_TRUE(cache->save());  // a second save must not shift the carried part
  }
  added.dateStamp = kToday;
  std::vector<TrackInfo> expected = {added};
  expected.insert(expected.end(), old.begin(), old.end());
  EXPECT_EQ(readBytes(cacheFile()), encodeAll(expected));
}

TEST_F(TrackInfoCacheTest, FullDiskLosesTheRunButKeepsTheOldFile) {
  const std::string old = encodeAll({recordOf(10, 1, 100.0f)});
  writeBytes(cacheFile(), old);
  {
    testing::FileSizeLimit diskFull(old.size() + 100);
    auto cache = openCache();
    for (uint32_t size = 20; size < 60; ++size) cache->store(recordOf(size, 2, 120.0f));
    EXPECT_FALSE(cache->save());
  }  // the destructor's save, still on the full disk, fails the same way
  EXPECT_EQ(readBytes(cacheFile()), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tempDir()),
                          std::filesystem::directory_iterator()),
            3);  // the cache file and the test's own two folders: no temporary left
}

TEST_F(TrackInfoCacheTest, SaveReplacesAFileHeldAsAFolderWithoutCrashing) {
  // A folder named like the cache file can be neither read nor replaced.
  std::filesystem::create_directory(cacheFile());
  auto cache = openCache();
  EXPECT_EQ(cache->count(), 0u);
  cache->store(recordOf(20, 2, 120.0f));
  EXPECT_FALSE(cache->save());
  EXPECT_TRUE(std::filesystem::is_directory(cacheFile()));
}

TEST_F(TrackInfoCacheTest, ConcurrentLookupsAndStoresKeepEveryRecord) {
  auto cache = openCache();
  std::thread engine([&] {
    for (uint32_t size = 1; size <= 2000; ++size) cache->store(recordOf(size, 7, 120.0f));
  });
  for (int round = 0; round < 2000; ++round) {
    TrackInfo info = cache->lookup("\x07", 1 + round % 2000);
    EXPECT_TRUE(info.bpm == 0.0f || info.bpm == 120.0f);
  }
  engine.join();
  EXPECT_EQ(cache->count(), 2000u);
  EXPECT_EQ(cache->lookup("\x07", 1500).bpm, 120.0f);
}

}  // namespace
}  // namespace mixotron
