#pragma once

#include "mixer/browser/track_entry.h"

#include <string_view>

namespace mixotron {

// The sort keys of the file list: a column number, with 8 added for the reversed
// order; -1 is the order after a refill (newest cache date first, playlist files
// last).
constexpr int kSortAfterRefill = -1;
constexpr int kSortReversed = 8;

// The lists' comparison of texts: letters A..Z read as a..z, then the bytes
// compared as unsigned values; a text that begins a longer one comes first.
int compareTextsIgnoringCase(std::string_view a, std::string_view b);

// The file list's comparison for a sort key (-1, 0, 1, 2, 8, 9, 10; any other key
// leaves the order as it is by answering 0). Negative puts `first` before `second`.
int compareFileEntries(const TrackEntry& first, const TrackEntry& second, int key);

// The key a click on `column` gives, after the last key `lastKey`: the column, or
// the column plus 8 when that was the last key (a second click reverses).
int nextSortKey(int column, int lastKey);

}  // namespace mixotron
