/*
 * Holds the list's items and reports every structural change to an optional observer, as a before
 * call and an after call around the change, so a view model can keep its rows in step. Insert
 * positions that are out of range are clamped to an append. Removal indexes are not checked and
 * must be below size(). sort works out a permutation of row numbers first, moves each item once,
 * and then hands that permutation to the observer.
 */
#include "mixer/browser/track_list.h"

#include <algorithm>
#include <iterator>
#include <numeric>

namespace mixotron {

size_t TrackList::insert(long index, TrackEntryPtr entry, int icon) {
  // An index of -1, or 10 on a list of 3, both give 3, the end.
  const size_t at = index < 0 || static_cast<size_t>(index) > items_.size()
                        ? items_.size()
                        : static_cast<size_t>(index);
  if (observer_) observer_->aboutToInsert(at, 1);
  items_.insert(items_.begin() + static_cast<long>(at), Item{std::move(entry), icon});
  if (observer_) observer_->inserted();
  return at;
}

void TrackList::insertAll(long index, std::vector<NewItem> items) {
  // An empty batch returns without any notification, so the observer never gets a count of zero.
  if (items.empty()) return;
  const size_t at = index < 0 || static_cast<size_t>(index) > items_.size()
                        ? items_.size()
                        : static_cast<size_t>(index);
  if (observer_) observer_->aboutToInsert(at, items.size());
  // The new items are converted first and then inserted in one vector insert, so the existing
  // items shift once rather than once per new item.
  std::vector<Item> added;
  added.reserve(items.size());
  for (NewItem& item : items) added.push_back(Item{std::move(item.entry), item.icon});
  items_.insert(items_.begin() + static_cast<long>(at), std::make_move_iterator(added.begin()),
                std::make_move_iterator(added.end()));
  if (observer_) observer_->inserted();
}

TrackEntryPtr TrackList::take(size_t index) {
  if (observer_) observer_->aboutToRemove(index, 1);
  // The entry is moved out before the erase, so it survives the removal of its slot.
  TrackEntryPtr entry = std::move(items_[index].entry);
  items_.erase(items_.begin() + static_cast<long>(index));
  if (observer_) observer_->removed();
  return entry;
}

void TrackList::remove(size_t index) { take(index).reset(); }

void TrackList::clear() {
  if (items_.empty()) return;
  // One notification covers every row, however many items there are.
  if (observer_) observer_->aboutToRemove(0, items_.size());
  while (!items_.empty()) items_.pop_back();
  if (observer_) observer_->removed();
}

void TrackList::setIcon(size_t index, int icon) {
  // Setting the icon an item already has sends no notification.
  if (items_[index].icon == icon) return;
  items_[index].icon = icon;
  if (observer_) observer_->iconsChanged(index, index);
}

void TrackList::entriesChanged() {
  // Reports the whole list as changed. The empty check matters because size() - 1 would wrap
  // around on an empty list.
  if (observer_ && !items_.empty()) observer_->textsChanged(0, items_.size() - 1);
}

// A top-down merge sort of the rows: every row is compared and moved a bounded
// number of times whatever the comparison answers, so even a random or
// inconsistent one ends in some order and never reads outside the list.
void TrackList::sort(const Compare& compare) {
  if (items_.size() < 2) return;
  if (observer_) observer_->aboutToReorder();
  // rows[i] is the original index of the item that ends up at position i. Only these indexes are
  // permuted, so compare reads items_ unchanged throughout.
  std::vector<size_t> rows(items_.size());
  std::iota(rows.begin(), rows.end(), size_t{0});
  std::vector<size_t> scratch(rows.size());
  auto mergeSort = [&](auto& self, size_t first, size_t last) -> void {
    // A range of zero or one row is already sorted.
    if (last - first < 2) return;
    const size_t middle = first + (last - first) / 2;
    self(self, first, middle);
    self(self, middle, last);
    size_t left = first, right = middle, out = first;
    while (left < middle && right < last) {
      // Ties keep the left row first, so equal entries keep their order.
      if (compare(*items_[rows[right]].entry, *items_[rows[left]].entry) < 0) {
        scratch[out++] = rows[right++];
      } else {
        scratch[out++] = rows[left++];
      }
    }
    while (left < middle) scratch[out++] = rows[left++];
    while (right < last) scratch[out++] = rows[right++];
    // The merged run is copied back, so the next level up merges two sorted halves.
    std::copy(scratch.begin() + static_cast<long>(first), scratch.begin() + static_cast<long>(last),
              rows.begin() + static_cast<long>(first));
  };
  mergeSort(mergeSort, 0, rows.size());
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  // After the sort, rows is exactly the oldRows the observer expects. For example, ascending
  // tempos 130, 120 and 125 give rows {1, 2, 0}.
  for (size_t row : rows) sorted.push_back(std::move(items_[row]));
  items_ = std::move(sorted);
  if (observer_) observer_->reordered(rows);
}

}  // namespace mixotron
