#include "mixer/browser/track_list.h"

#include <algorithm>
#include <iterator>

namespace mixotron {

size_t TrackList::insert(long index, TrackEntryPtr entry, int icon) {
  const size_t at = index < 0 || static_cast<size_t>(index) > items_.size()
                        ? items_.size()
                        : static_cast<size_t>(index);
  if (observer_) observer_->aboutToInsert(at, 1);
  items_.insert(items_.begin() + static_cast<long>(at), Item{std::move(entry), icon});
  if (observer_) observer_->inserted();
  return at;
}

TrackEntryPtr TrackList::take(size_t index) {
  if (observer_) observer_->aboutToRemove(index, 1);
  TrackEntryPtr entry = std::move(items_[index].entry);
  items_.erase(items_.begin() + static_cast<long>(index));
  if (observer_) observer_->removed();
  return entry;
}

void TrackList::remove(size_t index) { take(index).reset(); }

void TrackList::clear() {
  if (items_.empty()) return;
  if (observer_) observer_->aboutToRemove(0, items_.size());
  while (!items_.empty()) items_.pop_back();
  if (observer_) observer_->removed();
}

void TrackList::setIcon(size_t index, int icon) {
  if (items_[index].icon == icon) return;
  items_[index].icon = icon;
  if (observer_) observer_->iconsChanged(index, index);
}

// A top-down merge sort: every element is compared and moved a bounded number of
// times whatever the comparison answers, so even a random or inconsistent one ends
// in some order and never reads outside the list.
void TrackList::sort(const Compare& compare) {
  if (items_.size() < 2) return;
  if (observer_) observer_->aboutToReorder();
  std::vector<Item> scratch(items_.size());
  auto mergeSort = [&](auto& self, size_t first, size_t last) -> void {
    if (last - first < 2) return;
    const size_t middle = first + (last - first) / 2;
    self(self, first, middle);
    self(self, middle, last);
    size_t left = first, right = middle, out = first;
    while (left < middle && right < last) {
      // Ties keep the left element first, so equal entries keep their order.
      if (compare(*items_[right].entry, *items_[left].entry) < 0) {
        scratch[out++] = std::move(items_[right++]);
      } else {
        scratch[out++] = std::move(items_[left++]);
      }
    }
    while (left < middle) scratch[out++] = std::move(items_[left++]);
    while (right < last) scratch[out++] = std::move(items_[right++]);
    std::move(scratch.begin() + static_cast<long>(first), scratch.begin() + static_cast<long>(last),
              items_.begin() + static_cast<long>(first));
  };
  mergeSort(mergeSort, 0, items_.size());
  if (observer_) observer_->reordered();
}

}  // namespace mixotron
