#include "cratefiler/entry_order.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "common/text_compare.h"

namespace mixotron::cratefiler {

namespace {

constexpr size_t kWordBytes = sizeof(uint64_t);

// One entry while it is sorted: where its first-level key lies and the eight key
// bytes at the depth being sorted, as a number that orders like the bytes.
struct Item {
  uint64_t word;
  size_t keyOffset;
  uint32_t keyLength;
  uint32_t index;  // the entry's place in the given order
};

// Entries whose keys agree in [begin, end) up to `depth` bytes.
struct Range {
  size_t begin;
  size_t end;
  size_t depth;
};

class KeySorter {
 public:
  // The keys are written in the entries' order: reading the text in its order
  // costs far less than any later gain from keys laid out in sorted order.
  explicit KeySorter(const EntryViews& entries) : entries_(entries) {
    size_t total = 0;
    for (std::string_view entry : entries) total += entry.size();
    keys_.resize(total + kWordBytes);
    items_.resize(entries.size());
    size_t offset = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      const size_t length = writeBaseSortKey(entries[i], keys_.data() + offset);
      items_[i] = {0, offset, static_cast<uint32_t>(length), static_cast<uint32_t>(i)};
      items_[i].word = wordAt(items_[i], 0);
      offset += length;
    }
    dropped_.assign(entries.size(), false);
  }

  // Sorts by eight key bytes at a time: each run of equal words is sorted again on
  // the next eight bytes, until the keys end; entries whose keys are equal are
  // ordered by the whole comparison and their place in the given order.
  void sort() {
    const Range all = {0, items_.size(), 0};
    sortByWord(all);
    std::vector<Range> pending;
    pushRuns(all, pending);
    while (!pending.empty()) {
      const Range range = pending.back();
      pending.pop_back();
      bool allEqual = true;
      for (size_t i = range.begin; i < range.end; ++i) {
        items_[i].word = wordAt(items_[i], range.depth);
        allEqual = allEqual && items_[i].word == items_[range.begin].word;
      }
      // Entries of one disc and folder share long beginnings: eight bytes that
      // are the same for the whole range need no sorting, only the next eight.
      if (!allEqual) sortByWord(range);
      pushRuns(range, pending);
    }
  }

  EntryViews result() const {
    EntryViews sorted;
    sorted.reserve(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) {
      if (!dropped_[i]) sorted.push_back(entries_[items_[i].index]);
    }
    return sorted;
  }

 private:
  uint64_t wordAt(const Item& item, size_t depth) const {
    if (depth >= item.keyLength) return 0;
    const char* bytes = keys_.data() + item.keyOffset + depth;
    if constexpr (std::endian::native == std::endian::little) {
      if (depth + kWordBytes <= item.keyLength) {
        uint64_t word;
        std::memcpy(&word, bytes, kWordBytes);
        return __builtin_bswap64(word);
      }
    }
    uint64_t word = 0;
    for (size_t i = 0; i < kWordBytes; ++i) {
      word = (word << 8) | (depth + i < item.keyLength ? static_cast<unsigned char>(bytes[i]) : 0u);
    }
    return word;
  }

  void sortByWord(const Range& range) {
    const auto first = items_.begin() + static_cast<std::ptrdiff_t>(range.begin);
    const auto last = items_.begin() + static_cast<std::ptrdiff_t>(range.end);
    std::sort(first, last, [](const Item& a, const Item& b) { return a.word < b.word; });
  }

  // Each run of equal words in `range` is sorted on the next eight bytes, or, when
  // its keys end within this word, put in order as equal keys.
  void pushRuns(const Range& range, std::vector<Range>& pending) {
    const size_t nextDepth = range.depth + kWordBytes;
    size_t begin = range.begin;
    while (begin < range.end) {
      size_t end = begin + 1;
      bool continues = items_[begin].keyLength > nextDepth;
      while (end < range.end && items_[end].word == items_[begin].word) {
        continues = continues || items_[end].keyLength > nextDepth;
        ++end;
      }
      if (end - begin > 1) {
        if (continues) {
          pending.push_back({begin, end, nextDepth});
        } else {
          orderEqualKeys(begin, end);
        }
      }
      begin = end;
    }
  }

  // Equal keys: the texts differ at most in letter case or in hyphens and
  // apostrophes. Of entries equal ignoring case, the first given stays.
  void orderEqualKeys(size_t begin, size_t end) {
    const auto first = items_.begin() + static_cast<std::ptrdiff_t>(begin);
    const auto last = items_.begin() + static_cast<std::ptrdiff_t>(end);
    std::sort(first, last, [&](const Item& a, const Item& b) {
      const int order = compareIgnoringCase(entries_[a.index], entries_[b.index]);
      return order != 0 ? order < 0 : a.index < b.index;
    });
    for (size_t i = begin + 1; i < end; ++i) {
      if (compareIgnoringCase(entries_[items_[i - 1].index], entries_[items_[i].index]) == 0) {
        dropped_[i] = true;
      }
    }
  }

  const EntryViews& entries_;
  LargeVector<char> keys_;
  LargeVector<Item> items_;
  std::vector<bool> dropped_;
};

}  // namespace

bool isStrictlyAscending(const EntryViews& entries) {
  for (size_t i = 1; i < entries.size(); ++i) {
    if (compareIgnoringCase(entries[i - 1], entries[i]) >= 0) return false;
  }
  return true;
}

void sortDroppingDuplicates(EntryViews& entries) {
  if (entries.size() < 2) return;
  KeySorter sorter(entries);
  sorter.sort();
  entries = sorter.result();
}

}  // namespace mixotron::cratefiler
