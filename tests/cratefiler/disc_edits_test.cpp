/*
 * Tests the disc-editing helpers on a database opened in the test's own folder. Entries sort
 * ignoring case but keep their own case. Prefix lookups match exact text. A deletion takes only
 * the contiguous run that starts at the position it is given.
 */
#include "cratefiler/disc_edits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/isolated_test.h"

namespace mixotron::cratefiler {
namespace {

using Entries = std::vector<std::string>;

class DiscEditsTest : public testing::IsolatedTest {
 protected:
  // The database is opened before any entry is added, and each test works on the copy that is
  // returned.
  MusicDatabase databaseOf(const Entries& entries) {
    MusicDatabase database;
    EXPECT_TRUE(database.open());
    for (const std::string& entry : entries) database.add(entry);
    return database;
  }

  static Entries entriesOf(const MusicDatabase& database) {
    Entries entries;
    for (size_t i = 0; i < database.count(); ++i) entries.emplace_back(database.entry(i));
    return entries;
  }
};

// "Rock" and "rock" sort together ignoring case, so their entries interleave by
// path: Rock=/a/1, rock=/a/2, Rock=/a/3. "Rock 2=" goes before them all, as a
// space sorts before "=".
const Entries kInterleaved = {"Rock=/a/1.mp3", "rock=/a/2.mp3", "Rock=/a/3.mp3",
                              "Rock 2=/b/1.mp3", "loose.mp3", "=/c/1.mp3"};

TEST_F(DiscEditsTest, FindsAPrefixByExactText) {
  const MusicDatabase database = databaseOf(kInterleaved);
  // "=" sorts first, and "Rock 2=" comes before every "Rock=" because a space sorts before "=".
  ASSERT_EQ(entriesOf(database), (Entries{"=/c/1.mp3", "loose.mp3", "Rock 2=/b/1.mp3",
                                           "Rock=/a/1.mp3", "rock=/a/2.mp3", "Rock=/a/3.mp3"}));
  const struct {
    const char* prefix;
    std::optional<size_t> first;
  } cases[] = {
      {"Rock=", 3}, {"rock=", 4}, {"ROCK=", std::nullopt}, {"Rock 2=", 2},
      {"=", 0},     {"Roc=", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(findFirstWithPrefix(database, c.prefix), c.first) << c.prefix;
  }
}

TEST_F(DiscEditsTest, DeletingAPrefixRunStopsAtTheFirstOtherEntry) {
  MusicDatabase database = databaseOf(kInterleaved);
  // Starting at index 3, it deletes 1 entry, because "rock=" at index 4 differs in case and ends
  // the run.
  EXPECT_EQ(deletePrefixRun(database, 3, "Rock="), 1u);
  EXPECT_EQ(entriesOf(database), (Entries{"=/c/1.mp3", "loose.mp3", "Rock 2=/b/1.mp3",
                                           "rock=/a/2.mp3", "Rock=/a/3.mp3"}));
}

TEST_F(DiscEditsTest, ListsADiscOnceForEachUnbrokenRun) {
  const MusicDatabase database = databaseOf(kInterleaved);
  // The entry that is only "=" gives an empty name, and an entry with no "=" gives its whole text.
  // "Rock" appears twice because "rock" splits its run.
  EXPECT_EQ(discNamesByRun(database), (Entries{"", "loose.mp3", "Rock 2", "Rock", "rock", "Rock"}));
  EXPECT_TRUE(discNamesByRun(databaseOf({})).empty());
}

TEST_F(DiscEditsTest, RemovingADiscTakesOnlyItsFirstRun) {
  MusicDatabase database = databaseOf(kInterleaved);
  EXPECT_EQ(removeFirstDiscRun(database, "Rock"), 1u);
  EXPECT_EQ(entriesOf(database), (Entries{"=/c/1.mp3", "loose.mp3", "Rock 2=/b/1.mp3",
                                           "rock=/a/2.mp3", "Rock=/a/3.mp3"}));
}

TEST_F(DiscEditsTest, RemovesAWholeRunAndEntriesWithoutEquals) {
  MusicDatabase database =
      databaseOf({"Pop=/p/1.mp3", "Pop=/p/2.mp3", "Pop=/p/3.mp3", "Zed=/z.mp3", "loose.mp3"});
  // All 3 contiguous "Pop" entries go. An entry with no "=" is removed by its whole text, and an
  // absent disc removes 0.
  EXPECT_EQ(removeFirstDiscRun(database, "Pop"), 3u);
  EXPECT_EQ(removeFirstDiscRun(database, "loose.mp3"), 1u);
  EXPECT_EQ(removeFirstDiscRun(database, "Absent"), 0u);
  EXPECT_EQ(entriesOf(database), (Entries{"Zed=/z.mp3"}));
}

}  // namespace
}  // namespace mixotron::cratefiler
