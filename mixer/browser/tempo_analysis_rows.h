#pragma once

#include "mixer/browser/track_list.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace mixotron {

// One browser list as the background tempo analysis sees it: its rows' files and
// which rows are on screen.
struct ListedRows {
  size_t rows = 0;
  // The file of a row; empty for a row that is no track (a playlist file).
  std::function<std::string(size_t row)> pathOf;
  size_t firstVisible = 0;  // rows [firstVisible, endVisible) are on screen
  size_t endVisible = 0;
  bool shown = false;       // the list is part of the current view
};

// Rows this far above and below the visible ones are wanted too; the rest of a
// long list (the whole music database) waits until it is scrolled to.
inline constexpr size_t kRowsAroundVisible = 2000;

// The order to analyse the lists' tracks in: the rows on screen of the lists in the
// current view, then their rows scrolled away (the nearest first, below before
// above), then the same for the lists of the other views. Lists of equal rank go
// in the order given.
std::vector<std::string> analysisOrder(const std::vector<ListedRows>& lists,
                                       size_t around = kRowsAroundVisible);

// Gives every entry of `list` for the file at `path` the tempo `bpm` the analysis
// measured (a measured tempo stands before a tagged one). True when one changed.
bool setMeasuredTempo(TrackList& list, const std::string& path, float bpm);

}  // namespace mixotron
