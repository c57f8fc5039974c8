#include "cratefiler/drive_walk.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/isolated_test.h"

namespace mixotron::cratefiler {
namespace {

// Tests run as root on the build machines, and root reads any folder. This lowers
// the capabilities that let it do so while it lives, so that a folder without
// read permission behaves as for a user.
class PermissionsEnforced {
 public:
  PermissionsEnforced() {
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~PermissionsEnforced() {
    if (lowered_) syscall(SYS_capset, &header_, saved_);
  }
  PermissionsEnforced(const PermissionsEnforced&) = delete;
  PermissionsEnforced& operator=(const PermissionsEnforced&) = delete;
  bool active() const { return lowered_ || geteuid() != 0; }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool lowered_ = false;
};

namespace fs = std::filesystem;
using EntrySet = std::set<std::string>;

class DriveWalkTest : public testing::IsolatedTest {
 protected:
  void SetUp() override {
    IsolatedTest::SetUp();
    drive_ = (tempDir() / "cd").string();
    fs::create_directories(drive_);
  }

  void makeFile(const std::string& path) {
    const fs::path file = fs::path(drive_) / path;
    fs::create_directories(file.parent_path());
    writeBytes(file, "ID3");
  }

  void makeFolder(const std::string& path) { fs::create_directories(fs::path(drive_) / path); }

  static EntrySet entriesOf(const ScanOutcome& outcome) {
    return EntrySet(outcome.entries.begin(), outcome.entries.end());
  }

  std::string entry(const std::string& path) const { return "Rock=" + drive_ + path; }

  std::string drive_;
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

  const ScanOutcome outcome = walkDrive("Rock=", drive_);

  EXPECT_EQ(entriesOf(outcome), (EntrySet{entry("/Artist - Title.mp3"), entry("/Song.MP3"),
                                          entry("/Pop/y.Mp3"), entry("/Pop/Deep/x.mp3"),
                                          entry("/Album.mp3/inside.mp3"), entry("/alias.mp3")}));
  EXPECT_EQ(outcome.filesFound, 6u);
  EXPECT_EQ(outcome.entries.size(), 6u);
  EXPECT_TRUE(outcome.unstorable.empty());
  EXPECT_FALSE(outcome.failure);
}

// Every format the decoder plays counts, in any letter case; a name that merely
// holds one of their extensions does not.
TEST_F(DriveWalkTest, AddsTheFilesOfEveryMusicFormat) {
  const std::vector<std::string> music = {
      "/a.flac", "/b.OGG", "/c.oga", "/d.opus", "/e.wav", "/f.Aif",  "/g.aiff",
      "/h.aifc", "/i.m4a", "/j.MP4", "/k.aac",  "/l.wave", "/m.mp3",
  };
  for (const std::string& name : music) makeFile(name.substr(1));
  for (const char* other : {"n.flac.txt", "o.m3u", "p.pls", "q.wma", "r.flacx", "flac"}) {
    makeFile(other);
  }

  const ScanOutcome outcome = walkDrive("Rock=", drive_);

  EntrySet expected;
  for (const std::string& name : music) expected.insert(entry(name));
  EXPECT_EQ(entriesOf(outcome), expected);
}

TEST_F(DriveWalkTest, TakesAFoldersFilesBeforeItsSubFolders) {
  makeFile("one.mp3");
  makeFile("two.mp3");
  makeFile("Sub/three.mp3");
  makeFile("Sub/Inner/four.mp3");

  std::vector<std::pair<size_t, std::string>> reports;
  const ScanOutcome outcome = walkDrive("Rock=", drive_, [&](const ScanProgress& progress) {
    reports.emplace_back(progress.filesFound, std::string(progress.folder));
  });

  const std::vector<std::pair<size_t, std::string>> expected = {
      {0, drive_ + "/"}, {2, drive_ + "/Sub/"}, {3, drive_ + "/Sub/Inner/"}};
  EXPECT_EQ(reports, expected);
  ASSERT_EQ(outcome.entries.size(), 4u);
  EXPECT_EQ(outcome.entries[2], entry("/Sub/three.mp3"));
  EXPECT_EQ(outcome.entries[3], entry("/Sub/Inner/four.mp3"));
}

// A drive that cannot be opened, or a folder on it that cannot be read, makes the
// walk incomplete: the caller must not take its entries for the whole disc.
TEST_F(DriveWalkTest, AFolderThatCannotBeReadStopsTheWalkAndSaysWhy) {
  const ScanOutcome missing = walkDrive("Rock=", drive_ + "/not-mounted");
  ASSERT_TRUE(missing.failure);
  EXPECT_EQ(missing.failure->folder, drive_ + "/not-mounted/");
  EXPECT_EQ(missing.failure->reason, std::strerror(ENOENT));

  // A folder nested deeper than a path may reach: opening it fails with another
  // error than the user's rights.
  makeFile("first.mp3");
  const std::string level(200, 'd');
  const fs::path previous = fs::current_path();
  fs::current_path(drive_);
  for (int i = 0; i < 24; ++i) {
    fs::create_directory(level);
    fs::current_path(level);
  }
  fs::current_path(previous);

  const ScanOutcome tooDeep = walkDrive("Rock=", drive_);
  // Removed level by level from inside, as no whole path reaches the bottom.
  fs::current_path(drive_);
  for (int i = 0; i < 24; ++i) fs::current_path(level);
  for (int i = 0; i < 24; ++i) {
    fs::current_path("..");
    fs::remove(level);
  }
  fs::current_path(previous);
  ASSERT_TRUE(tooDeep.failure);
  EXPECT_EQ(tooDeep.failure->reason, std::strerror(ENAMETOOLONG));
  EXPECT_TRUE(fs::path(tooDeep.failure->folder).string().starts_with(drive_ + "/" + level + "/"));
}

// A hard disk's root holds folders its user may not read ("lost+found"): they are
// passed over, and the walk is still whole.
TEST_F(DriveWalkTest, AFolderTheUserMayNotReadIsPassedOver) {
  makeFile("a.mp3");
  makeFile("lost+found/b.mp3");
  makeFile("z/c.mp3");
  fs::permissions(fs::path(drive_) / "lost+found", fs::perms::none);
  ScanOutcome outcome;
  {
    PermissionsEnforced enforced;
    if (!enforced.active()) GTEST_SKIP() << "cannot give up root's file permissions";
    outcome = walkDrive("Rock=", drive_);
  }
  fs::permissions(fs::path(drive_) / "lost+found", fs::perms::owner_all);

  EXPECT_FALSE(outcome.failure);
  EXPECT_EQ(entriesOf(outcome), (EntrySet{entry("/a.mp3"), entry("/z/c.mp3")}));
}

TEST_F(DriveWalkTest, ReportsFilesWhoseNamesALineCannotHold) {
  makeFile("good.mp3");
  makeFile("two\nlines.mp3");

  const ScanOutcome outcome = walkDrive("Rock=", drive_);

  EXPECT_EQ(entriesOf(outcome), (EntrySet{entry("/good.mp3")}));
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

  const ScanOutcome outcome = walkDrive("Rock=", drive_);
  ::umount2(inner.c_str(), MNT_DETACH);

  EXPECT_EQ(entriesOf(outcome), (EntrySet{entry("/outer.mp3")}));
  EXPECT_FALSE(outcome.failure);
}

}  // namespace
}  // namespace mixotron::cratefiler
