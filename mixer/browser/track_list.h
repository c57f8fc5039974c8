#pragma once

#include "mixer/browser/track_entry.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace mixotron {

// Told about every change of a TrackList, so that a view over it can follow: the
// "about to" calls come before the change, the others after it.
class TrackListObserver {
 public:
  virtual ~TrackListObserver() = default;
  virtual void aboutToInsert(size_t first, size_t count) = 0;
  virtual void inserted() = 0;
  virtual void aboutToRemove(size_t first, size_t count) = 0;
  virtual void removed() = 0;
  virtual void aboutToReorder() = 0;
  // `oldRows[i]` is the row that the item now at row i had before.
  virtual void reordered(const std::vector<size_t>& oldRows) = 0;
  virtual void iconsChanged(size_t first, size_t last) = 0;
  // The texts of the entries from `first` to `last` changed (their tags came in).
  virtual void textsChanged(size_t /*first*/, size_t /*last*/) {}
};

// One report-style list of the browser (file list, playlist, history): items in
// order, each owning its TrackEntry and showing one of the track icons. The list
// widgets only show it; every rule of the lists works on this.
class TrackList {
 public:
  // A negative result puts the first entry before the second.
  using Compare = std::function<int(const TrackEntry&, const TrackEntry&)>;

  TrackList() = default;
  TrackList(const TrackList&) = delete;
  TrackList& operator=(const TrackList&) = delete;

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  TrackEntry& entry(size_t index) const { return *items_[index].entry; }
  int icon(size_t index) const { return items_[index].icon; }

  // Inserts at `index`, or after the last item when `index` is negative or beyond
  // the end; returns the index used. The list owns the entry from now on.
  size_t insert(long index, TrackEntryPtr entry, int icon);
  // One listed item, for insertAll.
  struct NewItem {
    TrackEntryPtr entry;
    int icon = ICON_NEW;
  };
  // Inserts `items` in their order at `index` (after the last item when negative or
  // beyond the end) in one move: a refill of thousands of items costs no more than
  // the items themselves.
  void insertAll(long index, std::vector<NewItem> items);
  // Removes the item and hands its entry over.
  TrackEntryPtr take(size_t index);
  // Removes the item and frees its entry.
  void remove(size_t index);
  // Removes every item, freeing the entries from the last to the first.
  void clear();
  void setIcon(size_t index, int icon);
  // Tells the view that entries' texts or tempos were changed in place.
  void entriesChanged();
  // Sorts with a merge sort, which stays well-defined whatever `compare` answers
  // (the random answers of a shuffle, tempos that compare equal within 0.01). The
  // observer learns where each item went, so that a view keeps its selection.
  void sort(const Compare& compare);

  void setObserver(TrackListObserver* observer) { observer_ = observer; }

 private:
  struct Item {
    TrackEntryPtr entry;
    int icon = ICON_NEW;
  };

  std::vector<Item> items_;
  TrackListObserver* observer_ = nullptr;
};

}  // namespace mixotron
