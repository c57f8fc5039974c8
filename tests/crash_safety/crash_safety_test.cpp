#include "tests/crash_safety/save_probe.h"
#include "tests/crash_safety/saved_files.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>

namespace mixotron::testing {
namespace {

struct SavedFileCase {
  const char* name;
  std::unique_ptr<SaveUnderTest> (*make)(size_t scale);
  // Lines, records or values of a file small enough to probe at every byte, of a
  // larger one probed at a sample of its bytes, and of one whose save lasts long
  // enough to be killed at chosen times.
  size_t small;
  size_t larger;
  size_t large;
};

const SavedFileCase kSavedFiles[] = {
    {"MusicDatabase", musicDatabaseSave, 12, 4000, 100000},
    {"TrackCache", trackCacheSave, 10, 3000, 50000},
    {"TrackCacheAtShutdown", trackCacheSaveAtShutdown, 10, 3000, 50000},
    {"TrackCacheCarryingUnloadedRecords", trackCacheSaveCarryingUnloadedRecords, 10, 3000,
     50000},
    {"Settings", settingsSave, 0, 1000, 5000},
    {"Playlist", playlistSave, 10, 3000, 50000},
};

void PrintTo(const SavedFileCase& savedFile, std::ostream* out) { *out << savedFile.name; }

class CrashSafetyTest : public IsolatedTest, public ::testing::WithParamInterface<SavedFileCase> {
 protected:
  std::unique_ptr<SaveUnderTest> setUpSave(size_t scale) {
    std::unique_ptr<SaveUnderTest> save = GetParam().make(scale);
    recordOldAndNewContent(*save);
    return save;
  }
};

TEST_P(CrashSafetyTest, DiskFullAtEveryByteOfASmallSave) {
  auto save = setUpSave(GetParam().small);
  saveWithDiskFullAt(*save, everyByteCountUpTo(save->newBytes.size()));
}

TEST_P(CrashSafetyTest, DiskFullAtSampledBytesOfALargerSave) {
  auto save = setUpSave(GetParam().larger);
  saveWithDiskFullAt(*save, sampledByteCountsUpTo(save->newBytes.size(), 200));
}

TEST_P(CrashSafetyTest, KilledMidWriteOfASmallSave) {
  auto save = setUpSave(GetParam().small);
  killSaveAtByteCounts(*save, sampledByteCountsUpTo(save->newBytes.size(), 48));
}

// Larger saves write in several pieces (the cache copies its unloaded records over
// in batches): the kills land in each of them.
TEST_P(CrashSafetyTest, KilledMidWriteOfALargerSave) {
  auto save = setUpSave(GetParam().larger);
  killSaveAtByteCounts(*save, sampledByteCountsUpTo(save->newBytes.size(), 24));
}

TEST_P(CrashSafetyTest, KilledAtSpreadTimesDuringALargeSave) {
  auto save = setUpSave(GetParam().large);
  const KillTally tally = killSaveAtSpreadTimes(*save, 10);
  std::printf("A save of %zu bytes took %lld us; of the kills, %d kept the old file, "
              "%d found the new one complete, %d left a temporary\n",
              save->newBytes.size(), static_cast<long long>(tally.saveTime.count()),
              tally.keptOld, tally.madeNew, tally.leftTemporary);
}

// A killed save leaves its temporary behind: the next load must not take it for the
// file, and the next save must go through beside it.
TEST_P(CrashSafetyTest, TemporaryLeftByAKillIsIgnoredByTheNextLoadAndSave) {
  auto save = setUpSave(GetParam().small);
  const std::string loadedBefore = save->loaded();
  killSaveAtByteCount(*save, save->newBytes.size() / 2);
  ASSERT_EQ(temporariesBeside(save->file()).size(), 1u);

  EXPECT_EQ(save->loaded(), loadedBefore);
  save->prepare();
  EXPECT_TRUE(save->save().value_or(true));
  save->finish();
  EXPECT_EQ(readBytes(save->file()), save->newBytes);
  EXPECT_NE(save->loaded(), loadedBefore);
}

// A save that truncates the file and writes it in place, as a plain stream would.
class InPlaceSave : public SaveUnderTest {
 public:
  InPlaceSave() {
    oldBytes = "the previous content";
    newBytes = "the new content, a little longer";
  }
  std::filesystem::path file() const override {
    return std::filesystem::current_path() / "in place.txt";
  }
  std::optional<bool> save() override {
    std::ofstream out(file(), std::ios::binary | std::ios::trunc);
    out << newBytes << std::flush;
    return static_cast<bool>(out);
  }
  std::string loaded() override { return {}; }
};

// What `probe` reports, without failing the test that runs it.
std::string failuresOf(const std::function<void()>& probe) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter intercept(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    probe();
  }
  std::string messages;
  for (int index = 0; index < results.size(); ++index) {
    messages += results.GetTestPartResult(index).message();
  }
  return messages;
}

using SaveProbeTest = IsolatedTest;

// The probes are only worth their passes if they fail a save that is not safe.
TEST_F(SaveProbeTest, CatchesASaveThatWritesInPlace) {
  InPlaceSave inPlace;
  EXPECT_NE(failuresOf([&] { saveWithDiskFullAt(inPlace, {10}); }).find("the old content"),
            std::string::npos);
  EXPECT_NE(failuresOf([&] { killSaveAtByteCount(inPlace, 10); }).find("the old content"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(EverySavedFile, CrashSafetyTest, ::testing::ValuesIn(kSavedFiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mixotron::testing
