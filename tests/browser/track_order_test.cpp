#include "mixer/browser/track_order.h"

#include "mixer/browser/track_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace mixotron {
namespace {

int sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

TEST(TrackOrderTest, TextsCompareByteWiseWithOnlyAsciiLettersFolded) {
  struct Case {
    std::string_view a, b;
    int expected;
  };
  const Case cases[] = {
      {"abc", "ABC", 0},
      {"Apple", "banana", -1},
      {"Zebra", "apple", 1},
      {"ab", "abc", -1},  // a text that begins a longer one comes first
      {"", "a", -1},
      {"", "", 0},
      {"[", "Z", -1},      // "Z" reads as "z", which is above "["
      {"_", "a", -1},
      {"\xE9t\xE9", "zz", 1},  // bytes compare unsigned: 0xE9 is above "z"
      {"\xC9", "\xE9", -1},    // and letters beyond A..Z keep their case
      {std::string_view("a\0b", 3), std::string_view("a\0c", 3), -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(compareTextsIgnoringCase(c.a, c.b)), c.expected) << c.a << " | " << c.b;
    EXPECT_EQ(sign(compareTextsIgnoringCase(c.b, c.a)), -c.expected) << c.b << " | " << c.a;
  }
}

TEST(TrackOrderTest, EveryKeyAndItsReversal) {
  const TrackEntry apple{"Zed", "apple", "/a.mp3", 120.0f, 10};
  const TrackEntry banana{"abba", "Banana", "/b.mp3", 128.5f, 20};
  struct Case {
    int key;
    int expected;  // the sign of compare(apple, banana)
  };
  const Case cases[] = {
      {kSortAfterRefill, 1},  // banana's date is newer
      {0, -1},                // title A to Z
      {1, 1},                 // artist A to Z
      {2, 1},                 // fastest first
      {8, 1},                 // title Z to A
      {9, -1},                // artist Z to A
      {10, -1},               // slowest first
      {3, 0}, {7, 0}, {11, 0}, {-2, 0}, {16, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(compareFileEntries(apple, banana, c.key)), c.expected) << "key " << c.key;
    EXPECT_EQ(sign(compareFileEntries(banana, apple, c.key)), -c.expected) << "key " << c.key;
    EXPECT_EQ(compareFileEntries(apple, apple, c.key), 0) << "key " << c.key;
  }
}

TEST(TrackOrderTest, TemposWithinAHundredthAreEqual) {
  auto entry = [](float bpm) { return TrackEntry{"", "", "", bpm, 0}; };
  EXPECT_EQ(compareFileEntries(entry(120.0f), entry(120.009f), 2), 0);
  EXPECT_EQ(compareFileEntries(entry(120.009f), entry(120.0f), 10), 0);
  EXPECT_GT(compareFileEntries(entry(120.0f), entry(120.02f), 2), 0);
  EXPECT_LT(compareFileEntries(entry(120.0f), entry(120.02f), 10), 0);
  // Extreme or broken tempos still give an answer of the right sign, or none.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float huge = std::numeric_limits<float>::max();
  EXPECT_EQ(compareFileEntries(entry(nan), entry(120.0f), 2), 0);
  EXPECT_LT(compareFileEntries(entry(huge), entry(-huge), 2), 0);
  EXPECT_GT(compareFileEntries(entry(huge), entry(-huge), 10), 0);
}

TEST(TrackOrderTest, TheRefillOrderNeverOverflows) {
  auto entry = [](int32_t status) { return TrackEntry{"", "", "", 0.0f, status}; };
  const int32_t high = std::numeric_limits<int32_t>::max();
  const int32_t low = std::numeric_limits<int32_t>::min();
  EXPECT_LT(compareFileEntries(entry(high), entry(low), kSortAfterRefill), 0);
  EXPECT_GT(compareFileEntries(entry(low), entry(high), kSortAfterRefill), 0);
  EXPECT_LT(compareFileEntries(entry(high), entry(TRACK_PLAYLIST), kSortAfterRefill), 0);
}

class SortedListTest : public ::testing::Test {
 protected:
  void add(const char* title, float bpm, int32_t status) {
    list_.insert(0, std::make_unique<TrackEntry>(TrackEntry{"", title, "", bpm, status}), ICON_NEW);
  }
  void click(int column) {
    key_ = nextSortKey(column, key_);
    sortBy(key_);
  }
  void sortBy(int key) {
    list_.sort([key](const TrackEntry& a, const TrackEntry& b) {
      return compareFileEntries(a, b, key);
    });
  }
  std::vector<std::string> titles() const {
    std::vector<std::string> result;
    for (size_t i = 0; i < list_.size(); ++i) result.push_back(list_.entry(i).title);
    return result;
  }

  TrackList list_;
  int key_ = kSortAfterRefill;
};

TEST_F(SortedListTest, RefillPutsNewestDatesThenUnknownThenPlayedThenPlaylists) {
  add("played", 0.0f, TRACK_PLAYED);
  add("old", 0.0f, 2048260);
  add("list.m3u", 0.0f, TRACK_PLAYLIST);
  add("unknown", 0.0f, 0);
  add("new", 0.0f, 2050000);
  sortBy(kSortAfterRefill);
  EXPECT_EQ(titles(), (std::vector<std::string>{"new", "old", "unknown", "played", "list.m3u"}));
}

TEST_F(SortedListTest, ASecondClickReversesAndAThirdRestores) {
  add("beta", 128.0f, 0);
  add("Alpha", 140.0f, 0);
  add("gamma", 90.0f, 0);

  struct Step {
    int column;
    int key;
    std::vector<std::string> titles;
  };
  const Step steps[] = {
      {2, 2, {"Alpha", "beta", "gamma"}},   // Bpm: fastest first
      {2, 10, {"gamma", "beta", "Alpha"}},  // again: slowest first
      {0, 0, {"Alpha", "beta", "gamma"}},   // Title: A to Z
      {0, 8, {"gamma", "beta", "Alpha"}},   // again: Z to A
      {0, 0, {"Alpha", "beta", "gamma"}},   // a third time: A to Z again
  };
  for (const Step& step : steps) {
    click(step.column);
    EXPECT_EQ(key_, step.key);
    EXPECT_EQ(titles(), step.titles) << "key " << step.key;
  }

  // A refill forgets the last key, so the first click on Title sorts A to Z.
  key_ = kSortAfterRefill;
  click(0);
  EXPECT_EQ(key_, 0);
}

// What a view over the list is told, so that it can keep its selection.
class RecordingObserver : public TrackListObserver {
 public:
  void aboutToInsert(size_t first, size_t count) override {
    calls.push_back("insert " + std::to_string(first) + "+" + std::to_string(count));
  }
  void inserted() override {}
  void aboutToRemove(size_t, size_t) override {}
  void removed() override {}
  void aboutToReorder() override { calls.push_back("reorder"); }
  void reordered(const std::vector<size_t>& rows) override { oldRows = rows; }
  void iconsChanged(size_t, size_t) override {}

  std::vector<std::string> calls;
  std::vector<size_t> oldRows;
};

TEST_F(SortedListTest, ASortTellsWhereEveryRowCameFrom) {
  for (const char* title : {"delta", "Alpha", "charlie", "bravo", "echo"}) add(title, 0.0f, 0);
  const std::vector<std::string> before = titles();  // echo, bravo, charlie, Alpha, delta
  RecordingObserver observer;
  list_.setObserver(&observer);
  sortBy(0);
  list_.setObserver(nullptr);

  EXPECT_EQ(titles(), (std::vector<std::string>{"Alpha", "bravo", "charlie", "delta", "echo"}));
  EXPECT_EQ(observer.calls, std::vector<std::string>{"reorder"});
  ASSERT_EQ(observer.oldRows.size(), before.size());
  for (size_t row = 0; row < before.size(); ++row) {
    EXPECT_EQ(before[observer.oldRows[row]], titles()[row]) << "row " << row;
  }
}

TEST_F(SortedListTest, InsertAllPlacesTheItemsInOrderAtOnce) {
  add("last", 0.0f, 0);
  add("first", 0.0f, 0);
  RecordingObserver observer;
  list_.setObserver(&observer);
  std::vector<TrackList::NewItem> items;
  for (const char* title : {"x", "y"}) {
    items.push_back({std::make_unique<TrackEntry>(TrackEntry{"", title, "", 0.0f, 0}), ICON_KNOWN});
  }
  list_.insertAll(1, std::move(items));
  list_.insertAll(-1, {});
  list_.setObserver(nullptr);
  EXPECT_EQ(titles(), (std::vector<std::string>{"first", "x", "y", "last"}));
  EXPECT_EQ(list_.icon(1), ICON_KNOWN);
  EXPECT_EQ(observer.calls, std::vector<std::string>{"insert 1+2"});
}

}  // namespace
}  // namespace mixotron
