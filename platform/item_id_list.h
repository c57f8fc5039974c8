#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mixotron {

// An item-ID list in the shell's byte format: a sequence of items, each starting
// with its 16-bit little-endian byte count (which includes the two count bytes),
// ended by a 16-bit zero. The folder tree's root is kept in the settings in this
// form ("Initial folder"), so it must read back whatever an earlier run wrote.
//
// In our namespace an item's bytes after its count are one path component in the
// file system's own bytes; the first item below the desktop holds the absolute path
// of a desktop location (the home folder, "/", a mounted volume) and so starts with
// "/". The desktop itself is the empty list (just the final zero).
using ItemIdList = std::vector<uint8_t>;

// Sum of the byte counts of the items, without the final zero. 0 for an empty or
// null list. A damaged list is measured up to its first bad item.
size_t pidlSize(const ItemIdList* list);
// A new list: the pidlSize bytes followed by a 16-bit zero.
ItemIdList pidlCopy(const ItemIdList* list);
// A new list: the items of `a`, then those of `b` (a null list counts as empty),
// then a 16-bit zero.
ItemIdList pidlConcat(const ItemIdList* a, const ItemIdList* b);

struct PidlParts {
  ItemIdList parent;  // every item but the last, ended by a zero
  ItemIdList last;    // the last item alone, ended by a zero
  bool hasParent = false;
};
// The parent part and the last item. A null list gives two empty lists and false
// (the caller tells "null" apart itself); an empty list gives two empty lists and
// false.
PidlParts pidlSplit(const ItemIdList* list);

// A one-item list holding `payload`; nullopt when the payload is empty or too long
// for a 16-bit count.
std::optional<ItemIdList> pidlFromComponent(std::string_view payload);
// The payloads of the items, in order; nullopt when the bytes are not a well-formed
// list (a count below 3, an item running past the end, no final zero, bytes after
// it). Settings come from a file anybody may have edited: nothing here trusts them.
std::optional<std::vector<std::string>> pidlComponents(const ItemIdList& list);

}  // namespace mixotron
