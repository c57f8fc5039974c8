#include "cratefiler/search_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/isolated_test.h"

namespace mixotron::cratefiler {
namespace {

TEST(SearchMaskTest, UpperCasesOnlyAToZ) {
  EXPECT_EQ(searchMaskFrom("daft punk"), "DAFT PUNK");
  EXPECT_EQ(searchMaskFrom("caf\xC3\xA9"), "CAF\xC3\xA9");  // é stays as typed
}

TEST(SearchMaskTest, CutsAt511BytesWithoutSplittingACharacter) {
  const struct {
    std::string typed;
    size_t expectedSize;
  } cases[] = {
      {std::string(511, 'a'), 511},
      {std::string(600, 'a'), 511},
      // "é" takes two bytes; one starting at byte 510 would be cut in half.
      {std::string(510, 'a') + "\xC3\xA9" + "zz", 510},
      {std::string(509, 'a') + "\xC3\xA9" + "zz", 511},
  };
  for (const auto& c : cases) {
    const std::string mask = searchMaskFrom(c.typed);
    EXPECT_EQ(mask.size(), c.expectedSize) << "typed " << c.typed.size() << " bytes";
    EXPECT_EQ(mask, searchMaskFrom(c.typed.substr(0, c.expectedSize)));
  }
}

class SearchRowsTest : public testing::IsolatedTest {};

TEST_F(SearchRowsTest, FindsTheMatchingEntriesInDatabaseOrder) {
  MusicDatabase database;
  ASSERT_TRUE(database.open());
  for (const char* entry : {"Dance=/cd/Club/Moby - Porcelain.mp3", "Rock=/home/Queen - Innuendo.mp3",
                            "Rock 2=/home/club/Other.mp3", "Jazz=/usb/So What.mp3"}) {
    database.add(entry);
  }
  // Order: Dance, Jazz, Rock, Rock 2.
  SearchRows rows;
  rows.refill(database, "");
  ASSERT_EQ(rows.count(), 4u);
  EXPECT_EQ(rows.entryIndex(3), 3u);

  rows.refill(database, searchMaskFrom("club"));
  ASSERT_EQ(rows.count(), 2u);
  EXPECT_EQ(database.entry(rows.entryIndex(0)), "Dance=/cd/Club/Moby - Porcelain.mp3");
  EXPECT_EQ(database.entry(rows.entryIndex(1)), "Rock 2=/home/club/Other.mp3");

  rows.refill(database, searchMaskFrom("xyzzy"));
  EXPECT_EQ(rows.count(), 0u);
}

}  // namespace
}  // namespace mixotron::cratefiler
