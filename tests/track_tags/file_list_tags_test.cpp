// The file list's tags read on a thread of their own and brought into the list.
#include "mixer/browser/file_list_tags.h"

#include "mixer/deck/track_info_cache.h"
#include "tests/support/isolated_test.h"
#include "tests/track_tags/tag_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace mixotron {
namespace {

namespace fs = std::filesystem;
using testing::tagFixture;

struct Row {
  std::string title, artist;
  float bpm;
  int32_t status;
  int icon;
  bool operator==(const Row&) const = default;
};

std::map<std::string, Row> rowsByPath(const TrackList& list) {
  std::map<std::string, Row> rows;
  for (size_t i = 0; i < list.size(); ++i) {
    const TrackEntry& e = list.entry(i);
    rows[e.path] = Row{e.title, e.artist, e.bpm, e.status, list.icon(i)};
  }
  return rows;
}

// Applies until the reading is over; true when the last apply asked for a new sort.
bool applyAll(FileListTags& tags) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool sortAgain = false;
  while (tags.busy() && std::chrono::steady_clock::now() < giveUp) {
    sortAgain = tags.apply();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(tags.busy());
  return sortAgain;
}

class FileListTagsTest : public testing::IsolatedTest {
 protected:
  void SetUp() override {
    IsolatedTest::SetUp();
    for (const char* folder : {"A", "B"}) fs::create_directories(home() / folder);
    for (const char* name : {"tagged.flac", "tagged.ogg", "untagged.flac", "tagged.m4a"}) {
      fs::copy_file(tagFixture(name), home() / "A" / name);
    }
    fs::copy_file(tagFixture("tagged.opus"), home() / "B" / "tagged.opus");
    fs::copy_file(tagFixture("untagged.flac"), home() / "B" / "Band - Song.flac");
    writeBytes(home() / "A" / "set.m3u", "tagged.flac\n");
  }

  fs::path home() const { return tempDir() / "home"; }
  ShellNamespace shell() const {
    return ShellNamespace(home().string(), (tempDir() / "no-mounts").string());
  }
  ItemIdList folder(const char* name) const { return *shell().listOf((home() / name).string()); }

  InHistory history_ = [](const std::string& title, const std::string& artist) {
    return title == "Ogg Title" && artist == "Ogg Artist";
  };
};

// Read later, the tags leave every row as a refill that read them at once makes it:
// titles, artists, tempos, and the played mark the tagged names earn.
TEST_F(FileListTagsTest, TagsReadLaterGiveTheRowsOfARefillWithTags) {
  TrackInfoCache cache(tempDir() / "test.idb", false, 2048260);
  TrackList withTags;
  refillFileList(withTags, shell(), folder("A"), &cache, history_, TagReading::On);

  TrackList list;
  FileListTags tags(list);
  tags.start(refillFileList(list, shell(), folder("A"), &cache, history_, TagReading::Off),
             &cache, history_);
  EXPECT_TRUE(tags.busy());
  EXPECT_TRUE(applyAll(tags));

  EXPECT_EQ(rowsByPath(list), rowsByPath(withTags));
  EXPECT_EQ(rowsByPath(list)[(home() / "A" / "tagged.ogg").string()].icon, ICON_PLAYED);
  EXPECT_FALSE(tags.apply());  // once over, nothing more comes
}

// A folder left while its tags are read: nothing read for it reaches the next
// folder's list, whose entries live where the old ones did.
TEST_F(FileListTagsTest, ARefillForgetsTheTagsOfTheFolderBefore) {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int waiting = 0;
  // The first file of folder A holds the reader until the test opens the gate.
  auto slowRead = [&](const std::string& path) {
    if (path.find("/A/") != std::string::npos) {
      std::unique_lock<std::mutex> lock(mutex);
      ++waiting;
      changed.notify_all();
      changed.wait(lock, [&] { return open; });
    }
    return readTrackTags(path);
  };
  TrackList list;
  FileListTags tags(list, slowRead);
  tags.start(refillFileList(list, shell(), folder("A"), nullptr, nullptr, TagReading::Off),
             nullptr, nullptr);
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return waiting == 1; });
  }
  tags.cancel();
  tags.start(refillFileList(list, shell(), folder("B"), nullptr, nullptr, TagReading::Off),
             nullptr, nullptr);
  {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
  }
  changed.notify_all();
  applyAll(tags);

  const std::map<std::string, Row> rows = rowsByPath(list);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows.at((home() / "B" / "tagged.opus").string()).title, "Opus Title");
  EXPECT_EQ(rows.at((home() / "B" / "Band - Song.flac").string()).title, "Song");
  EXPECT_EQ(rows.at((home() / "B" / "Band - Song.flac").string()).artist, "Band");
}

}  // namespace
}  // namespace mixotron
