#include "cratefiler/drive_walk.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/isolated_test.h"

namespace mixotron::cratefiler {
namespace {

namespace fs = std::filesystem;
using EntrySet = std::set<std::string>;

class DriveWalkTest : public testing::IsolatedTest {
 protected:
  void SetUp() override {
    IsolatedTest::SetUp();
    drive_ = (tempDir() / "cd").string();
    fs::create_directories(drive_);
    ASSERT_TRUE(database_.open());
  }

  void makeFile(const std::string& path) {
    const fs::path file = fs::path(drive_) / path;
    fs::create_directories(file.parent_path());
    writeBytes(file, "ID3");
  }

  void makeFolder(const std::string& path) { fs::create_directories(fs::path(drive_) / path); }

  EntrySet entries() const {
    EntrySet set;
    for (size_t i = 0; i < database_.count(); ++i) set.insert(database_.entry(i));
    return set;
  }

  std::string entry(const std::string& path) const { return "Rock=" + drive_ + path; }

  std::string drive_;
  MusicDatabase database_;
};

TEST_F(DriveWalkTest, AddsEachMp3FileUnderTheDiscNameWithItsPath) {
  makeFile("Artist - Title.mp3");
  makeFile("Song.MP3");
  makeFile("cover.jpg");
  makeFile("notes.mp3.txt");
  makeFile("Pop/y.Mp3");
  makeFile("Pop/Deep/x.mp3");
  makeFile("Album.mp3/inside.mp3");  // a folder with an MP3's name is a folder
  makeFile(".hidden.mp3");
  makeFile(".covers/in-hidden-folder.mp3");
  makeFile("Pop/.trash/deleted.mp3");
  fs::create_symlink(fs::path(drive_) / "Pop", fs::path(drive_) / "linked folder");
  fs::create_symlink(fs::path(drive_) / "Pop/y.Mp3", fs::path(drive_) / "alias.mp3");
  fs::create_symlink(fs::path(drive_) / "gone.mp3", fs::path(drive_) / "dangling.mp3");
  fs::create_symlink(fs::path(drive_) / "Pop", fs::path(drive_) / "folder link.mp3");

  const ScanOutcome outcome = walkDrive(database_, "Rock=", drive_);

  EXPECT_EQ(entries(), (EntrySet{entry("/Artist - Title.mp3"), entry("/Song.MP3"),
                                 entry("/Pop/y.Mp3"), entry("/Pop/Deep/x.mp3"),
                                 entry("/Album.mp3/inside.mp3"), entry("/alias.mp3")}));
  EXPECT_EQ(outcome.filesFound, 6u);
  EXPECT_EQ(outcome.entriesAdded, 6u);
  EXPECT_TRUE(outcome.unstorable.empty());
}

TEST_F(DriveWalkTest, AnEntryEqualIgnoringCaseIsNotAddedAgain) {
  database_.add(entry("/B.MP3"));
  makeFile("b.mp3");
  makeFile("a.mp3");
  makeFile("A.MP3");

  const ScanOutcome outcome = walkDrive(database_, "Rock=", drive_);

  EXPECT_EQ(outcome.filesFound, 3u);
  EXPECT_EQ(outcome.entriesAdded, 1u);
  const EntrySet found = entries();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_TRUE(found.count(entry("/B.MP3")));  // the stored one keeps its case
  EXPECT_TRUE(found.count(entry("/a.mp3")) || found.count(entry("/A.MP3")));
}

TEST_F(DriveWalkTest, TakesAFoldersFilesBeforeItsSubFolders) {
  makeFile("one.mp3");
  makeFile("two.mp3");
  makeFile("Sub/three.mp3");
  makeFile("Sub/Inner/four.mp3");

  std::vector<std::pair<size_t, std::string>> reports;
  walkDrive(database_, "Rock=", drive_, [&](const ScanProgress& progress) {
    reports.emplace_back(progress.filesFound, std::string(progress.folder));
  });

  const std::vector<std::pair<size_t, std::string>> expected = {
      {0, drive_ + "/"}, {2, drive_ + "/Sub/"}, {3, drive_ + "/Sub/Inner/"}};
  EXPECT_EQ(reports, expected);
}

TEST_F(DriveWalkTest, ADriveThatCannotBeReadYieldsNoFile) {
  database_.add("Old=/x.mp3");
  const ScanOutcome outcome = walkDrive(database_, "Rock=", drive_ + "/not-mounted");
  EXPECT_EQ(outcome.filesFound, 0u);
  EXPECT_EQ(entries(), (EntrySet{"Old=/x.mp3"}));
}

TEST_F(DriveWalkTest, ReportsFilesWhoseNamesALineCannotHold) {
  makeFile("good.mp3");
  makeFile("two\nlines.mp3");

  const ScanOutcome outcome = walkDrive(database_, "Rock=", drive_);

  EXPECT_EQ(entries(), (EntrySet{entry("/good.mp3")}));
  EXPECT_EQ(outcome.filesFound, 2u);
  EXPECT_EQ(outcome.unstorable, (std::vector<std::string>{drive_ + "/two\nlines.mp3"}));
}

// A scan covers one volume: a volume mounted in one of its folders is left alone.
TEST_F(DriveWalkTest, DoesNotEnterAnotherVolumeMountedInside) {
  makeFile("outer.mp3");
  makeFolder("inner");
  const std::string inner = drive_ + "/inner";
  if (::mount("none", inner.c_str(), "tmpfs", 0, nullptr) != 0) {
    GTEST_SKIP() << "mounting needs privileges this machine does not give";
  }
  makeFile("inner/on-other-volume.mp3");

  walkDrive(database_, "Rock=", drive_);
  ::umount2(inner.c_str(), MNT_DETACH);

  EXPECT_EQ(entries(), (EntrySet{entry("/outer.mp3")}));
}

}  // namespace
}  // namespace mixotron::cratefiler
