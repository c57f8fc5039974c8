#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cratefiler/music_database.h"

// Finding and removing a disc's entries, as the scan and the removal window do.
// Both go by exact text (letter case counts) over runs of neighbouring entries:
// the order ignores letter case, hyphens and apostrophes, so the entries of "Rock"
// and "rock" (or "co-op" and "coop") can stand interleaved, and each run is then
// handled on its own.
namespace mixotron::cratefiler {

// The first entry that begins with `discPrefix` (a disc name followed by "="),
// letter case counting; nothing when no entry does.
std::optional<std::size_t> findFirstWithPrefix(const MusicDatabase& database,
                                               std::string_view discPrefix);

// Deletes the entry at `first` and each following one that also begins with
// `discPrefix`, up to the first that does not. Returns how many went.
std::size_t deletePrefixRun(MusicDatabase& database, std::size_t first,
                            std::string_view discPrefix);

// The disc an entry belongs to in the removal window: the text before its first
// "=", or the whole entry when it has none (so such an entry is a disc of its own).
std::string_view removalDiscName(std::string_view entry);

// The removal window's list: the disc name of each entry in database order, taken
// when it differs from the name taken last. A disc is thus listed once for every
// unbroken run of its entries.
std::vector<std::string> discNamesByRun(const MusicDatabase& database);

// Deletes the first unbroken run of entries whose removal disc name is exactly
// `name`. Returns how many went: none when no entry has that name.
std::size_t removeFirstDiscRun(MusicDatabase& database, std::string_view name);

}  // namespace mixotron::cratefiler
