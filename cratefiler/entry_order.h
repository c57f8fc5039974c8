#pragma once

#include <string_view>
#include <vector>

#include "common/large_buffer.h"

// The database's order on whole lists of entries: loading a file and adding a
// scan's files sort many entries at once.
namespace mixotron::cratefiler {

// Entries as views of text kept elsewhere; a million of them in one array.
using EntryViews = LargeVector<std::string_view>;

// True when every entry sorts strictly before the next under compareIgnoringCase:
// a file this program wrote, in one pass.
bool isStrictlyAscending(const EntryViews& entries);

// Puts `entries` in ascending order under compareIgnoringCase and drops each entry
// equal (ignoring case) to one that stood before it in the given order: the list
// that adding them one by one would give, in O(n log n) word comparisons.
void sortDroppingDuplicates(EntryViews& entries);

}  // namespace mixotron::cratefiler
