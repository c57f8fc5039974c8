/*
 * Tests the byte layout of item lists. Each item is a two-byte little-endian count that includes
 * itself, followed by its payload, and the list ends with two zero bytes. Lists are built either
 * from raw bytes or by joining single items, then checked for exact size, copy, concat, split and
 * parse results. Damaged input is handled two ways: sizes and copies stop at the first bad item,
 * while component parsing rejects the whole list. A random test requires every list that parses to
 * rebuild byte for byte.
 */
#include "platform/item_id_list.h"

#include <gtest/gtest.h>

#include <random>

namespace mixotron {
namespace {

// Takes the bytes exactly as given, with no terminator added, so tests can spell out damaged
// lists.
ItemIdList bytesOf(std::string_view text) { return ItemIdList(text.begin(), text.end()); }

ItemIdList listOf(std::initializer_list<std::string_view> names) {
  // pidlCopy(nullptr) yields the two-zero-byte empty list, so a call with no names gives kEmpty.
  ItemIdList list = pidlCopy(nullptr);
  for (std::string_view name : names) {
    auto item = pidlFromComponent(name);
    EXPECT_TRUE(item.has_value());
    list = pidlConcat(&list, &*item);
  }
  return list;
}

// The terminator alone, which is the list with no items; every size check reports it as zero.
const ItemIdList kEmpty = bytesOf(std::string_view("\0\0", 2));

TEST(ItemIdListTest, OneItemHoldsItsCountTheBytesAndAFinalZero) {
  // Count 5 is the two count bytes plus three payload bytes; the two zeros after it end the list.
  EXPECT_EQ(pidlFromComponent("abc"), bytesOf(std::string_view("\x05\x00" "abc\0\0", 7)));
  EXPECT_EQ(pidlComponents(*pidlFromComponent("abc")), std::vector<std::string>{"abc"});

  // The count is little-endian and counts its own two bytes.
  std::string longName(300, 'x');
  ItemIdList item = *pidlFromComponent(longName);
  // 302 is 0x012E, so the low byte 0x2E comes first and the high byte 1 second.
  EXPECT_EQ(item[0], 302 & 0xFF);
  EXPECT_EQ(item[1], 302 >> 8);
  // The size counts the item but not the final zero, so this 304-byte list reports 302.
  EXPECT_EQ(pidlSize(&item), 302u);
}

TEST(ItemIdListTest, AComponentMustFitASixteenBitCount) {
  // An empty name would need a count of two, which parsing rejects as an item of nothing.
  EXPECT_FALSE(pidlFromComponent("").has_value());
  // 65533 bytes plus two count bytes gives 65535, the largest count; one byte more needs 65536 and
  // is refused.
  EXPECT_TRUE(pidlFromComponent(std::string(0xFFFF - 2, 'a')).has_value());
  EXPECT_FALSE(pidlFromComponent(std::string(0xFFFF - 1, 'a')).has_value());
}

TEST(ItemIdListTest, SizeCopyAndConcatOnNullEmptyOneAndTwoItems) {
  const ItemIdList one = listOf({"/home/dj"});
  const ItemIdList two = listOf({"/", "music"});

  EXPECT_EQ(pidlSize(nullptr), 0u);
  EXPECT_EQ(pidlSize(&kEmpty), 0u);
  // "/home/dj" is eight bytes plus two for its count; "/" takes 3 and "music" takes 7.
  EXPECT_EQ(pidlSize(&one), 10u);
  EXPECT_EQ(pidlSize(&two), 3u + 7u);

  EXPECT_EQ(pidlCopy(nullptr), kEmpty);
  EXPECT_EQ(pidlCopy(&kEmpty), kEmpty);
  EXPECT_EQ(pidlCopy(&two), two);

  // A null list is treated as empty on either side of a concatenation.
  EXPECT_EQ(pidlConcat(nullptr, nullptr), kEmpty);
  EXPECT_EQ(pidlConcat(&one, nullptr), one);
  EXPECT_EQ(pidlConcat(nullptr, &one), one);
  EXPECT_EQ(pidlConcat(&kEmpty, &two), two);
  EXPECT_EQ(pidlComponents(pidlConcat(&two, &one)),
            (std::vector<std::string>{"/", "music", "/home/dj"}));
}

TEST(ItemIdListTest, DamagedItemsAndTrailingBytesAreLeftOutOfCopies) {
  // A good item, then one whose count runs past the end.
  const ItemIdList damaged = bytesOf(std::string_view("\x05\x00" "abc" "\x09\x00" "x", 8));
  // The first item ends at byte 5; the next claims 9 bytes where only 3 remain, so counting stops
  // there.
  EXPECT_EQ(pidlSize(&damaged), 5u);
  // The copy keeps the sound prefix and writes a fresh terminator after it.
  EXPECT_EQ(pidlCopy(&damaged), listOf({"abc"}));

  const ItemIdList trailing = bytesOf(std::string_view("\x03\x00" "a\0\0" "junk", 9));
  EXPECT_EQ(pidlCopy(&trailing), listOf({"a"}));
  // The four bytes after each terminator are dropped, so the two lists join with nothing between
  // them.
  EXPECT_EQ(pidlConcat(&trailing, &trailing), listOf({"a", "a"}));
}

TEST(ItemIdListTest, SplitGivesTheParentPartAndTheLastItem) {
  PidlParts none = pidlSplit(nullptr);
  EXPECT_EQ(none.parent, kEmpty);
  EXPECT_EQ(none.last, kEmpty);
  // hasParent is set only when at least two items exist; a single item goes wholly into last.
  EXPECT_FALSE(none.hasParent);

  PidlParts empty = pidlSplit(&kEmpty);
  EXPECT_EQ(empty.parent, kEmpty);
  EXPECT_EQ(empty.last, kEmpty);
  EXPECT_FALSE(empty.hasParent);

  const ItemIdList one = listOf({"/"});
  PidlParts single = pidlSplit(&one);
  EXPECT_EQ(single.parent, kEmpty);
  EXPECT_EQ(single.last, one);
  EXPECT_FALSE(single.hasParent);

  const ItemIdList three = listOf({"/media/usb", "Sets", "2024"});
  PidlParts parts = pidlSplit(&three);
  EXPECT_EQ(parts.parent, listOf({"/media/usb", "Sets"}));
  EXPECT_EQ(parts.last, listOf({"2024"}));
  EXPECT_TRUE(parts.hasParent);
  // Joining the two parts must give the original list back.
  EXPECT_EQ(pidlConcat(&parts.parent, &parts.last), three);
}

TEST(ItemIdListTest, DamagedListsHaveNoComponents) {
  struct Case {
    const char* why;
    std::string_view bytes;
  };
  const Case damaged[] = {
      {"no bytes at all", std::string_view("", 0)},
      {"half a final zero", std::string_view("\0", 1)},
      {"no final zero", std::string_view("\x05\x00" "abc", 5)},
      {"half a final zero after an item", std::string_view("\x05\x00" "abc\0", 6)},
      {"count of one", std::string_view("\x01\x00\0\0", 4)},
      {"count of two (an item of nothing)", std::string_view("\x02\x00\0\0", 4)},
      {"item runs into the final zero", std::string_view("\x06\x00" "abc\0\0", 7)},
      {"item runs past the end", std::string_view("\x09\x00" "a\0\0", 5)},
      {"huge count", std::string_view("\xff\xff" "a\0\0", 5)},
      {"bytes after the final zero", std::string_view("\x03\x00" "a\0\0\0", 6)},
      {"a second list after the first", std::string_view("\x03\x00" "a\0\0\x03\x00" "b\0\0", 10)},
  };
  // Unlike copies, parsing fails outright unless the bytes are exactly whole items plus one
  // terminator that ends the buffer.
  for (const Case& c : damaged) {
    EXPECT_FALSE(pidlComponents(bytesOf(c.bytes)).has_value()) << c.why;
  }

  // The empty list parses to no components rather than failing.
  EXPECT_EQ(pidlComponents(kEmpty), std::vector<std::string>{});
  // Payload bytes are the file system's own: a zero inside is kept for the caller
  // to judge.
  EXPECT_EQ(pidlComponents(bytesOf(std::string_view("\x04\x00" "a\0" "\0\0", 6))),
            std::vector<std::string>{std::string("a\0", 2)});
}

// Whatever the settings file holds: nothing reads outside the bytes, a list that
// reads as components is rebuilt exactly from them, and a copy is always sound.
TEST(ItemIdListTest, AnyBytesAreReadSafely) {
  std::mt19937 random(20240501);
  for (int round = 0; round < 20000; ++round) {
    // Lengths run from 0 to 23, with about one byte in eight zero and the rest below 12, so short
    // valid counts and terminators turn up often.
    ItemIdList bytes(random() % 24);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random() % 8 == 0 ? 0 : random() % 12);

    EXPECT_LE(pidlSize(&bytes), bytes.size());
    // A copy must parse even when its source does not.
    EXPECT_TRUE(pidlComponents(pidlCopy(&bytes)).has_value());
    PidlParts parts = pidlSplit(&bytes);
    // Split followed by concat must equal the copy, which has already dropped any damaged tail.
    EXPECT_EQ(pidlConcat(&parts.parent, &parts.last), pidlCopy(&bytes));

    auto components = pidlComponents(bytes);
    if (!components) continue;
    ItemIdList rebuilt = pidlCopy(nullptr);
    for (const std::string& component : *components) {
      ItemIdList item = *pidlFromComponent(component);
      rebuilt = pidlConcat(&rebuilt, &item);
    }
    // Only lists that parsed reach here, and those must come back byte for byte.
    EXPECT_EQ(rebuilt, bytes);
  }
}

}  // namespace
}  // namespace mixotron
