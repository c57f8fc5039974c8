/*
 * Checks how MusicDatabase loads, sorts, deduplicates, edits and saves the music list file
 * "mp3DataBase.txt" in each test's temporary folder. Each test calls open before add, addAll,
 * delete or save. Open takes the file's lines, and the tests expect them sorted ignoring case,
 * with only the first of any case-equal lines kept. Save writes every entry followed by CRLF.
 * PermissionsEnforced is a scope guard that drops root's permission-bypassing capabilities, so
 * that failing opens and saves can be tested even under root.
 */
#include "cratefiler/music_database.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/text_compare.h"
#include "tests/support/isolated_test.h"

namespace mixotron::cratefiler {
namespace {

namespace fs = std::filesystem;
using ::mixotron::testing::IsolatedTest;

// Tests run as root on the build machines, and root reads and writes through any
// permission bits. This lowers the capabilities that let it do so for one test,
// so that a read-only folder or an unreadable file behaves as for a user.
class PermissionsEnforced {
 public:
  // If capget fails, nothing is lowered and lowered_ stays false. Only the effective set is
  // cleared, and the permitted set is left as it is, which is what lets the destructor raise the
  // bits again. All three capability numbers are below 32, so they sit in the first of the two
  // 32-bit data words.
  PermissionsEnforced() {
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) |
                              (1u << CAP_FOWNER));
    // lowered_ is set only when capset succeeds, so the destructor never restores sets it did not
    // change.
    lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~PermissionsEnforced() {
    if (lowered_) syscall(SYS_capset, &header_, saved_);
  }
  PermissionsEnforced(const PermissionsEnforced&) = delete;
  // Permission bits apply either when the capabilities were lowered or when the process is not
  // root to begin with; only root whose capset failed makes tests skip.
  bool active() const { return lowered_ || geteuid() != 0; }
  PermissionsEnforced& operator=(const PermissionsEnforced&) = delete;

 private:
  // Version 3 of the interface uses two data structs per call, and pid 0 means the calling thread.
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool lowered_ = false;
};

class MusicDatabaseTest : public IsolatedTest {
 protected:
  fs::path databasePath() const { return tempDir() / "mp3DataBase.txt"; }

  // Opens the database of the test's folder after writing `bytes` to its file.
  MusicDatabase openWith(const std::string& bytes) {
    // The file is written before the database is constructed, so open reads these bytes. A failed
    // open is reported with its error but still returns the database.
    writeBytes(databasePath(), bytes);
    MusicDatabase database;
    std::string error;
    EXPECT_TRUE(database.open(&error)) << error;
    return database;
  }

  static std::vector<std::string> entriesOf(const MusicDatabase& database) {
    std::vector<std::string> entries;
    for (size_t i = 0; i < database.count(); ++i) entries.emplace_back(database.entry(i));
    return entries;
  }
};

using Entries = std::vector<std::string>;

TEST_F(MusicDatabaseTest, LoadsSortedWithoutCaseDuplicatesAndSavesCrLf) {
  // "A=y" and "a=Y" are equal ignoring case, so the first in file order survives. The saved file
  // ends with CRLF after the last entry too.
  MusicDatabase database = openWith("b=x\r\nA=y\r\na=Y\r\n");
  EXPECT_EQ(entriesOf(database), (Entries{"A=y", "b=x"}));

  std::string error;
  ASSERT_TRUE(database.save(&error)) << error;
  EXPECT_EQ(readBytes(databasePath()), "A=y\r\nb=x\r\n");
}

TEST_F(MusicDatabaseTest, SplitsLinesAsWritten) {
  const struct {
    std::string bytes;
    Entries entries;
    const char* what;
  } cases[] = {
      {"", {}, "an empty file"},
      {"b=x\r\na=y", {"a=y", "b=x"}, "a last line without a line end"},
      {"b=x\ra=y\r", {"a=y", "b=x"}, "CR alone"},
      {"c=1\r\nb=2\na=3\rd=4", {"a=3", "b=2", "c=1", "d=4"}, "mixed line ends"},
      {"\r\n\r\nb=x\n\r\na=y", {"", "a=y", "b=x"}, "blank lines become one empty entry"},
      {"\n\r", {""}, "LF then CR is two breaks"},
      {std::string("b=x\r\na=y\0c=z\r\n", 14), {"a=y", "b=x"}, "a NUL byte ends the text"},
  };
  // Each case rewrites the file and opens a fresh database from it.
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(entriesOf(openWith(test.bytes)), test.entries);
  }
}

TEST_F(MusicDatabaseTest, SavesAnEmptyEntryAsAnEmptyFirstLine) {
  // The two blank lines collapse to one empty entry, which sorts first and is saved as a bare
  // CRLF.
  MusicDatabase database = openWith("b=x\r\n\r\n\r\na=y\r\n");
  ASSERT_TRUE(database.save());
  EXPECT_EQ(readBytes(databasePath()), "\r\na=y\r\nb=x\r\n");
}

TEST_F(MusicDatabaseTest, StartsEmptyWithoutAFileAndCreatesItOnSave) {
  MusicDatabase database;
  // Open succeeds without a file, and it does not create one.
  ASSERT_TRUE(database.open());
  EXPECT_EQ(database.count(), 0u);
  EXPECT_EQ(database.path(), databasePath());
  EXPECT_FALSE(fs::exists(databasePath()));

  // The path was worked out at open: a later change of folder does not move it.
  fs::create_directory(tempDir() / "elsewhere");
  fs::current_path(tempDir() / "elsewhere");
  database.add("Rock=/media/cdrom/a.mp3");
  ASSERT_TRUE(database.save());
  EXPECT_EQ(readBytes(databasePath()), "Rock=/media/cdrom/a.mp3\r\n");
  EXPECT_FALSE(fs::exists(tempDir() / "elsewhere" / "mp3DataBase.txt"));
}

TEST_F(MusicDatabaseTest, AddKeepsTheOrderAndTheFirstOfEqualEntries) {
  MusicDatabase database;
  ASSERT_TRUE(database.open());
  using Result = MusicDatabase::AddResult;
  EXPECT_EQ(database.add("rock=/m/b.mp3"), Result::added);
  EXPECT_EQ(database.add("Pop=/m/x.mp3"), Result::added);
  EXPECT_EQ(database.add("Rock=/m/A.mp3"), Result::added);
  // This equals "rock=/m/b.mp3" ignoring case, so it is refused and the earlier spelling is kept.
  EXPECT_EQ(database.add("ROCK=/M/B.MP3"), Result::duplicate);
  EXPECT_EQ(database.add("coop=/m/x.mp3"), Result::added);
  // "co-op" sorts before "coop" because '-' is below 'o'.
  EXPECT_EQ(database.add("co-op=/m/x.mp3"), Result::added);
  // A line break or NUL inside an entry would be split or cut by the loading rules tested above,
  // so add refuses such entries.
  EXPECT_EQ(database.add("Rock=/m/new\nline.mp3"), Result::unstorable);
  EXPECT_EQ(database.add(std::string("Rock=/m/nul\0.mp3", 16)), Result::unstorable);

  EXPECT_EQ(entriesOf(database), (Entries{"co-op=/m/x.mp3", "coop=/m/x.mp3", "Pop=/m/x.mp3",
                                          "Rock=/m/A.mp3", "rock=/m/b.mp3"}));
}

TEST_F(MusicDatabaseTest, DeleteMovesTheFollowingEntriesUp) {
  MusicDatabase database = openWith("a\r\nb\r\nc\r\n");
  EXPECT_TRUE(database.deleteAt(1));
  // After the first delete only two entries remain, so index 2 is past the end and the call fails.
  // Reading past the end gives "".
  EXPECT_FALSE(database.deleteAt(2));
  EXPECT_EQ(entriesOf(database), (Entries{"a", "c"}));
  EXPECT_EQ(database.entry(2), "");
}

TEST_F(MusicDatabaseTest, FailedSaveKeepsTheOldFileAndTheChange) {
  MusicDatabase database = openWith("a=1\r\n");
  database.add("b=2");
  {
    PermissionsEnforced enforced;
    if (!enforced.active()) GTEST_SKIP() << "cannot give up root's file permissions";
    // Without write permission on the folder, save cannot create or replace its file there.
    fs::permissions(tempDir(), fs::perms::owner_read | fs::perms::owner_exec);
    std::string error;
    EXPECT_FALSE(database.save(&error));
    EXPECT_NE(error.find("mp3DataBase.txt"), std::string::npos) << error;
    // Write permission is restored inside the block, before the capabilities come back, so the
    // second save and the folder's cleanup can proceed.
    fs::permissions(tempDir(), fs::perms::owner_all);
  }
  // The old file is untouched, yet the unsaved "b=2" is still in memory, as the next save shows.
  EXPECT_EQ(readBytes(databasePath()), "a=1\r\n");

  ASSERT_TRUE(database.save());
  EXPECT_EQ(readBytes(databasePath()), "a=1\r\nb=2\r\n");
}

TEST_F(MusicDatabaseTest, UnreadableFileFailsOpenAndStaysAsItWas) {
  const struct {
    const char* what;
    bool asFolder;
  } cases[] = {{"a file without read permission", false}, {"a folder of that name", true}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    if (test.asFolder) {
      fs::create_directory(databasePath());
    } else {
      writeBytes(databasePath(), "a=1\r\n");
      fs::permissions(databasePath(), fs::perms::none);
    }
    std::string error;
    {
      PermissionsEnforced enforced;
      if (!enforced.active()) GTEST_SKIP() << "cannot give up root's file permissions";
      MusicDatabase database;
      // The error is kept outside the block so it can be checked after the capabilities are
      // restored.
      EXPECT_FALSE(database.open(&error));
      EXPECT_EQ(database.count(), 0u);
    }
    EXPECT_NE(error.find("mp3DataBase.txt"), std::string::npos) << error;
    if (!test.asFolder) {
      // Read permission is restored so readBytes works even when the test does not run as root.
      fs::permissions(databasePath(), fs::perms::owner_read);
      EXPECT_EQ(readBytes(databasePath()), "a=1\r\n");
    }
    // The file or folder is removed so the next case starts without one.
    fs::remove(databasePath());
  }
}

// Loading sorts the lines at once instead of adding them one by one; the result
// must be what adding them one by one in file order gives.
TEST_F(MusicDatabaseTest, LargeLoadEqualsAddingEachLineInFileOrder) {
  // A fixed seed gives the same 6000 lines every run. Case-variant disc names and 1000 song
  // numbers make case-equal duplicates likely, so loading must keep the same first copy that add
  // keeps.
  std::mt19937 random(3);
  const char* const discs[] = {"Rock", "rock", "Rock 1", "co-op", "coop", "Caf\xC3\xA9",
                               "CAF\xC3\x89", ""};
  const char* const folders[] = {"/media/cdrom/", "/media/CDROM/Pop/", "/home/dj/"};
  std::uniform_int_distribution<int> disc(0, 7), folder(0, 2), song(0, 999);
  std::string file;
  MusicDatabase addedOneByOne;
  ASSERT_TRUE(addedOneByOne.open());
  for (int i = 0; i < 6000; ++i) {
    const std::string line = std::string(discs[disc(random)]) + "=" + folders[folder(random)] +
                             "Artist - Song " + std::to_string(song(random)) + ".mp3";
    // Line ends alternate between LF and CRLF.
    file += line + (i % 2 ? "\r\n" : "\n");
    addedOneByOne.add(line);
  }

  MusicDatabase loaded = openWith(file);
  const Entries entries = entriesOf(loaded);
  EXPECT_EQ(entries, entriesOf(addedOneByOne));
  for (size_t i = 1; i < entries.size(); ++i) {
    // Requiring a strict "less than" checks both the order and that no two case-equal entries
    // remain.
    ASSERT_LT(compareIgnoringCase(entries[i - 1], entries[i]), 0) << "at " << i;
  }

  // A save followed by a reload must give back the same entries.
  ASSERT_TRUE(loaded.save());
  MusicDatabase reloaded;
  ASSERT_TRUE(reloaded.open());
  EXPECT_EQ(entriesOf(reloaded), entries);
}

// A scan's files arrive all at once; the database must be the one that adding them
// one by one in the order found gives, whether few of them join a large database
// or many a small one.
TEST_F(MusicDatabaseTest, AddingAllAtOnceEqualsAddingOneByOne) {
  std::mt19937 random(5);
  const char* const discs[] = {"Rock", "rock", "co-op", "coop", "Caf\xC3\xA9", "CAF\xC3\x89"};
  std::uniform_int_distribution<int> disc(0, 5), song(0, 299);
  const auto someEntries = [&](int count) {
    std::vector<std::string> entries;
    for (int i = 0; i < count; ++i) {
      entries.push_back(std::string(discs[disc(random)]) + "=/m/Song " + std::to_string(song(random)) +
                        (i % 3 ? ".mp3" : ".MP3"));
    }
    return entries;
  };
  const struct {
    int present;
    int added;
  } cases[] = {{0, 500}, {400, 5}, {400, 400}, {3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.present) + " present, " + std::to_string(c.added) + " added");
    MusicDatabase oneByOne;
    MusicDatabase allAtOnce;
    ASSERT_TRUE(oneByOne.open());
    ASSERT_TRUE(allAtOnce.open());
    for (const std::string& entry : someEntries(c.present)) {
      oneByOne.add(entry);
      allAtOnce.add(entry);
    }
    std::vector<std::string> scan = someEntries(c.added);
    scan.push_back("Rock=/m/new\nline.mp3");  // unstorable: passed over
    size_t addedOneByOne = 0;
    EntryViews views;
    for (const std::string& entry : scan) {
      addedOneByOne += oneByOne.add(entry) == MusicDatabase::AddResult::added ? 1 : 0;
      // The views are taken from the scan's strings, which stay alive until after addAll.
      views.push_back(entry);
    }

    // addAll must report the same count of added entries as the separate adds did.
    EXPECT_EQ(allAtOnce.addAll(std::move(views)), addedOneByOne);
    EXPECT_EQ(entriesOf(allAtOnce), entriesOf(oneByOne));
  }
}

TEST_F(MusicDatabaseTest, DeleteRangeStopsAtTheEnd) {
  MusicDatabase database = openWith("a\r\nb\r\nc\r\nd\r\n");
  // This removes "b" and "c". Only "d" follows index 1 afterwards, so the range (1, 5) deletes one
  // entry and (1, 1) deletes none.
  EXPECT_EQ(database.deleteRange(1, 2), 2u);
  EXPECT_EQ(entriesOf(database), (Entries{"a", "d"}));
  EXPECT_EQ(database.deleteRange(1, 5), 1u);
  EXPECT_EQ(database.deleteRange(1, 1), 0u);
  EXPECT_EQ(entriesOf(database), (Entries{"a"}));
}

// A database shared through a symbolic link stays shared: the save goes to the
// file the link leads to, and the link stays a link.
TEST_F(MusicDatabaseTest, SavesThroughASymbolicLink) {
  fs::create_directory(tempDir() / "shared");
  const fs::path target = tempDir() / "shared" / "music.txt";
  writeBytes(target, "a=1\r\n");
  // The relative target is resolved from the link's own folder.
  fs::create_symlink("shared/music.txt", databasePath());  // relative, as users make them

  MusicDatabase database;
  ASSERT_TRUE(database.open());
  database.add("b=2");
  std::string error;
  ASSERT_TRUE(database.save(&error)) << error;

  // This would fail if the save had replaced the link with a regular file.
  EXPECT_TRUE(fs::is_symlink(databasePath()));
  EXPECT_EQ(readBytes(target), "a=1\r\nb=2\r\n");

  // A link that leads nowhere yet: the first save creates the file it names.
  fs::remove(target);
  fs::remove(databasePath());
  // This time the target is absolute and does not exist yet.
  fs::create_symlink(target, databasePath());
  MusicDatabase fresh;
  ASSERT_TRUE(fresh.open());
  fresh.add("c=3");
  ASSERT_TRUE(fresh.save());
  EXPECT_TRUE(fs::is_symlink(databasePath()));
  EXPECT_EQ(readBytes(target), "c=3\r\n");
}

// Removing a disc deletes a long run of entries at one place, as a scan then adds
// its files one by one; the run spans far more entries than are moved together.
TEST_F(MusicDatabaseTest, LongRunsOfDeletesAndAddsKeepEveryOtherEntry) {
  std::string file;
  for (int disc = 0; disc < 30; ++disc) {
    for (int song = 0; song < 200; ++song) {
      // The numbers have a fixed width, so the 6000 lines are already in sorted order: entry 200·d
      // + s is disc 100+d, song 1000+s.
      file += "Disc " + std::to_string(100 + disc) + "=/m/Song " + std::to_string(1000 + song) +
              ".mp3\r\n";
    }
  }
  MusicDatabase database = openWith(file);
  Entries expected = entriesOf(database);
  ASSERT_EQ(expected.size(), 6000u);

  const size_t firstOfRun = 1700;
  // Index 1700 is "Disc 108" song 1100. The 2600 deletes end at index 4299, which is "Disc 121"
  // song 1099, so the whole of "Disc 110" is gone.
  for (int i = 0; i < 2600; ++i) ASSERT_TRUE(database.deleteAt(firstOfRun));
  expected.erase(expected.begin() + firstOfRun, expected.begin() + firstOfRun + 2600);
  ASSERT_EQ(entriesOf(database), expected);

  for (int song = 0; song < 1500; ++song) {
    // The songs of "Disc 110" fill the gap between "Disc 108" and "Disc 121".
    const std::string entry = "Disc 110=/m/Song " + std::to_string(5000 + song) + ".mp3";
    ASSERT_EQ(database.add(entry), MusicDatabase::AddResult::added);
    expected.push_back(entry);
  }
  std::sort(expected.begin(), expected.end(),
            [](const auto& a, const auto& b) { return compareIgnoringCase(a, b) < 0; });
  EXPECT_EQ(entriesOf(database), expected);
  // Once the count is 4900, index 4900 is past the end and reads as "".
  EXPECT_EQ(database.entry(expected.size()), "");

  while (database.count() > 0) ASSERT_TRUE(database.deleteAt(database.count() - 1));
  EXPECT_EQ(database.add("Disc=/m/a.mp3"), MusicDatabase::AddResult::added);
  EXPECT_EQ(entriesOf(database), (Entries{"Disc=/m/a.mp3"}));
}

}  // namespace
}  // namespace mixotron::cratefiler
