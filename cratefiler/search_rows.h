#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cratefiler/music_database.h"

namespace mixotron::cratefiler {

// The longest search mask, in bytes of the typed text.
inline constexpr std::size_t kMaxSearchMaskBytes = 511;

// The mask a search uses: the typed text (UTF-8) cut to its first 511 bytes, never
// inside a character, with the letters a..z upper-cased as MaskMatch expects.
std::string searchMaskFrom(std::string_view typed);

// The rows of the results grid: the entries that the mask finds, in database order.
// They are worked out again by each refill, never updated; the grid reads the
// entries themselves from the database, so a million rows cost one index each.
class SearchRows {
 public:
  // `upperMask` as searchMaskFrom makes it; an empty mask takes every entry.
  void refill(const MusicDatabase& database, std::string_view upperMask);

  std::size_t count() const { return everyEntry_ ? everyEntryCount_ : matches_.size(); }

  // The database position of the entry shown in `row` (row < count()).
  std::size_t entryIndex(std::size_t row) const { return everyEntry_ ? row : matches_[row]; }

 private:
  bool everyEntry_ = true;
  std::size_t everyEntryCount_ = 0;
  std::vector<std::size_t> matches_;
};

}  // namespace mixotron::cratefiler
