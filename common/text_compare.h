#pragma once

#include <cstddef>
#include <string_view>

namespace mixotron {

// Orders file names and database entries the way a Windows word sort that ignores
// case does, so that a database written on one machine is in order on every other:
// the order depends on the bytes alone, never on the process locale.
//
// Result: negative when `a` sorts first, positive when `b` does, 0 exactly when the
// two are equal ignoring case. "Ignoring case" covers the ASCII letters and the
// Latin-1 letters of UTF-8 text (U+00C0..U+00FE, so "É" equals "é").
//
// The comparison has two levels; the second counts only when the first finds the
// texts equal:
//   1. Base characters. Hyphens and apostrophes are passed over, so "co-op" sorts
//      next to "coop". Every other character belongs to a class, and the classes
//      sort in this order:
//        - punctuation, symbols, space and control characters, by byte value;
//        - digits 0..9;
//        - letters a..z, without regard to case. A Latin-1 letter counts as its
//          base letter ("é" as "e", "Ø" as "o"); "æ" counts as "ae", "ß" as "ss"
//          and "þ" as "th";
//        - every other byte (other UTF-8 characters, stray bytes), by byte value,
//          which keeps UTF-8 text in code point order.
//   2. The bytes with letter case folded, so texts that differ in anything but
//      case never compare equal. At the first difference a hyphen or apostrophe
//      sorts before a letter ("co-op" < "coop") and a plain letter before an
//      accented one ("e" < "é", "ae" < "æ").
int compareIgnoringCase(std::string_view a, std::string_view b);

// The first level of compareIgnoringCase as bytes: writes to `key` one byte
// (1..255) for every base character of `text`, passing over hyphens and
// apostrophes, and returns how many it wrote, never more than text.size(); `key`
// must have room for text.size() bytes, all of which it may overwrite. Two keys
// compared byte by byte as unsigned, a key that is a prefix of the other first,
// give the order of that level; texts whose keys are equal are told apart by
// compareIgnoringCase itself. Sorting a million entries on such keys compares
// machine words instead of walking the texts again and again.
size_t writeBaseSortKey(std::string_view text, char* key);

}  // namespace mixotron
