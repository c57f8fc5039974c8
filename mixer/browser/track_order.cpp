/*
 * Supplies the file list's sort rules: a case-folded byte comparison of texts, a tempo comparison
 * with a tolerance of 0.01, and a dispatcher that picks the rule and the direction from a sort
 * key. Reversed keys swap the arguments rather than negating the result.
 */
#include "mixer/browser/track_order.h"

#include <cmath>
#include <cstdint>

namespace mixotron {

namespace {

unsigned char foldedByte(char c) {
  auto byte = static_cast<unsigned char>(c);
  // Only ASCII letters fold; bytes of 128 and above are compared as they are.
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

int signOf(int64_t value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// (later - earlier) * 100 truncated toward zero, as a sign: tempos within 0.01 of
// each other compare equal. A tempo that is not a number compares equal to all.
int compareTempos(float earlier, float later) {
  // For example, 120.004 and 120.012 differ by 0.008, which gives trunc(0.8) = 0, so they compare
  // equal.
  const double difference = static_cast<double>(later) - static_cast<double>(earlier);
  const double hundredths = std::trunc(difference * 100.0);
  if (std::isnan(hundredths)) return 0;
  return hundredths < 0 ? -1 : (hundredths > 0 ? 1 : 0);
}

}  // namespace

int compareTextsIgnoringCase(std::string_view a, std::string_view b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    int difference = static_cast<int>(foldedByte(a[i])) - static_cast<int>(foldedByte(b[i]));
    // Returns the byte difference itself, not just its sign: "a" against "c" gives -2.
    if (difference != 0) return difference;
  }
  // "abc" against "abcd" gives -1, so the shorter text comes first.
  return signOf(static_cast<int64_t>(a.size()) - static_cast<int64_t>(b.size()));
}

int compareFileEntries(const TrackEntry& first, const TrackEntry& second, int key) {
  switch (key) {
    case kSortAfterRefill:
      // Dates newest first, then unknown (0), played (-1) and playlist files (-2).
      return signOf(static_cast<int64_t>(second.status) - static_cast<int64_t>(first.status));
    case 0:
      return compareTextsIgnoringCase(first.title, second.title);
    case 1:
      return compareTextsIgnoringCase(first.artist, second.artist);
    case 2:
      return compareTempos(first.bpm, second.bpm);
    case 0 + kSortReversed:
      return compareTextsIgnoringCase(second.title, first.title);
    case 1 + kSortReversed:
      return compareTextsIgnoringCase(second.artist, first.artist);
    case 2 + kSortReversed:
      return compareTempos(second.bpm, first.bpm);
    default:
      return 0;
  }
}

int nextSortKey(int column, int lastKey) {
  // A click on column 1 after key 1 gives 9, and a further click gives 1 again because 1 differs
  // from 9.
  return column == lastKey ? column + kSortReversed : column;
}

}  // namespace mixotron
