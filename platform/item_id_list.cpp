#include "platform/item_id_list.h"

namespace mixotron {

namespace {

constexpr size_t kCountBytes = 2;
constexpr size_t kMaxItemBytes = 0xFFFF;

// What walking a list's bytes found: the items up to the final zero or up to the
// first item that cannot be one.
struct ItemWalk {
  std::vector<std::pair<size_t, size_t>> items;  // offset and byte count of each item
  size_t end = 0;                                // bytes of the well-formed items
  bool wellFormed = false;                       // ended by a zero at the very end
};

size_t countAt(const ItemIdList& list, size_t offset) {
  return static_cast<size_t>(list[offset]) | static_cast<size_t>(list[offset + 1]) << 8;
}

// An item needs a count and at least one byte of its own: a count of 1 or 2 would
// make an item that holds nothing, or one that overlaps its own count.
ItemWalk walkItems(const ItemIdList& list) {
  ItemWalk walk;
  size_t offset = 0;
  while (list.size() - offset >= kCountBytes) {
    size_t count = countAt(list, offset);
    if (count == 0) {
      walk.wellFormed = offset + kCountBytes == list.size();
      return walk;
    }
    if (count <= kCountBytes || count > list.size() - offset) return walk;
    walk.items.emplace_back(offset, count);
    offset += count;
    walk.end = offset;
  }
  return walk;
}

void appendTerminator(ItemIdList& list) { list.insert(list.end(), kCountBytes, 0); }

void appendItems(ItemIdList& out, const ItemIdList* list) {
  if (list == nullptr) return;
  size_t size = pidlSize(list);
  out.insert(out.end(), list->begin(), list->begin() + static_cast<long>(size));
}

ItemIdList emptyList() {
  ItemIdList list;
  appendTerminator(list);
  return list;
}

}  // namespace

size_t pidlSize(const ItemIdList* list) {
  return list == nullptr ? 0 : walkItems(*list).end;
}

ItemIdList pidlCopy(const ItemIdList* list) {
  ItemIdList copy;
  appendItems(copy, list);
  appendTerminator(copy);
  return copy;
}

ItemIdList pidlConcat(const ItemIdList* a, const ItemIdList* b) {
  ItemIdList joined;
  appendItems(joined, a);
  appendItems(joined, b);
  appendTerminator(joined);
  return joined;
}

PidlParts pidlSplit(const ItemIdList* list) {
  PidlParts parts{emptyList(), emptyList(), false};
  if (list == nullptr) return parts;
  ItemWalk walk = walkItems(*list);
  if (walk.items.empty()) return parts;

  auto [lastOffset, lastCount] = walk.items.back();
  parts.parent.assign(list->begin(), list->begin() + static_cast<long>(lastOffset));
  appendTerminator(parts.parent);
  parts.last.assign(list->begin() + static_cast<long>(lastOffset),
                    list->begin() + static_cast<long>(lastOffset + lastCount));
  appendTerminator(parts.last);
  parts.hasParent = lastOffset > 0;
  return parts;
}

std::optional<ItemIdList> pidlFromComponent(std::string_view payload) {
  if (payload.empty() || payload.size() > kMaxItemBytes - kCountBytes) return std::nullopt;
  const size_t count = payload.size() + kCountBytes;
  ItemIdList list;
  list.reserve(count + kCountBytes);
  list.push_back(static_cast<uint8_t>(count & 0xFF));
  list.push_back(static_cast<uint8_t>(count >> 8));
  list.insert(list.end(), payload.begin(), payload.end());
  appendTerminator(list);
  return list;
}

std::optional<std::vector<std::string>> pidlComponents(const ItemIdList& list) {
  ItemWalk walk = walkItems(list);
  if (!walk.wellFormed) return std::nullopt;
  std::vector<std::string> components;
  components.reserve(walk.items.size());
  for (auto [offset, count] : walk.items) {
    const char* bytes = reinterpret_cast<const char*>(list.data() + offset + kCountBytes);
    components.emplace_back(bytes, count - kCountBytes);
  }
  return components;
}

}  // namespace mixotron
