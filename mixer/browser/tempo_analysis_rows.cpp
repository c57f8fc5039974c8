/*
 * Builds the tempo-analysis order from the browser's lists and writes measured tempos back to a
 * list. Shown lists come before hidden ones. Within each group, the visible rows of every list
 * come first, then up to `around` rows beyond each list's visible range. The same path can appear
 * more than once.
 */
#include "mixer/browser/tempo_analysis_rows.h"

#include <algorithm>

namespace mixotron {

namespace {

void addRow(const ListedRows& list, size_t row, std::vector<std::string>& order) {
  // Rows with an empty path are left out.
  std::string path = list.pathOf(row);
  if (!path.empty()) order.push_back(std::move(path));
}

void addVisible(const ListedRows& list, std::vector<std::string>& order) {
  const size_t end = std::min(list.endVisible, list.rows);
  for (size_t row = list.firstVisible; row < end; ++row) addRow(list, row, order);
}

// Example: 100 rows, rows 10 to 19 visible, around 5. Rows 20 to 24 below come first, then 9, 8,
// 7, 6 and 5 above, nearest first. Visible bounds beyond the list are clamped to its row count.
void addAround(const ListedRows& list, size_t around, std::vector<std::string>& order) {
  const size_t first = std::min(list.firstVisible, list.rows);
  const size_t end = std::clamp(list.endVisible, first, list.rows);
  const size_t belowEnd = end + std::min(around, list.rows - end);
  for (size_t row = end; row < belowEnd; ++row) addRow(list, row, order);
  const size_t aboveCount = std::min(around, first);
  for (size_t k = 1; k <= aboveCount; ++k) addRow(list, first - k, order);
}

}  // namespace

std::vector<std::string> analysisOrder(const std::vector<ListedRows>& lists, size_t around) {
  std::vector<std::string> order;
  for (const bool shown : {true, false}) {
    for (const ListedRows& list : lists) {
      if (list.shown == shown) addVisible(list, order);
    }
    for (const ListedRows& list : lists) {
      if (list.shown == shown) addAround(list, around, order);
    }
  }
  return order;
}

bool setMeasuredTempo(TrackList& list, const std::string& path, float bpm) {
  bool changed = false;
  for (size_t row = 0; row < list.size(); ++row) {
    TrackEntry& entry = list.entry(row);
    // Every row of the path gets the tempo, except playlist-file entries and rows already at that
    // value.
    if (entry.path != path || entry.status == TRACK_PLAYLIST || entry.bpm == bpm) continue;
    entry.bpm = bpm;
    changed = true;
  }
  // entriesChanged fires once per list, and only when a row changed.
  if (changed) list.entriesChanged();
  return changed;
}

}  // namespace mixotron
