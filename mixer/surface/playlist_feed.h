#pragma once

#include "mixer/deck/deck_host.h"

#include <array>

namespace mixotron {

// Where the load on each deck came from, and whether the automatic mix may refill a
// deck that reported the end of its track.
//
// The deck engine reports a load that could not be opened as an end, so that the
// chain of the playlist does not stall on an entry that will not play. That holds
// only for what the playlist put there: a track the DJ loaded by hand that cannot be
// opened keeps its notice on the deck, and no playlist entry is spent in its place.
//
// User-interface thread only.
class PlaylistFeed {
 public:
  enum class Source { Dj, Playlist };

  void loaded(int deck, Source source) {
    if (deck == 0 || deck == 1) source_[static_cast<size_t>(deck)] = source;
  }

  // `notice` is the deck's notice when its end is handled.
  bool mayRefill(int deck, int notice) const {
    if (deck != 0 && deck != 1) return false;
    return notice != NOTICE_OPEN_FAILED || source_[static_cast<size_t>(deck)] == Source::Playlist;
  }

 private:
  std::array<Source, 2> source_{Source::Dj, Source::Dj};
};

}  // namespace mixotron
