#include "common/music_database_line.h"

#include <array>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mixotron {

namespace {

constexpr char upperCaseLetter(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - ('a' - 'A')) : byte;
}

// How MaskMatch reads an entry byte: a..z as A..Z, everything else unchanged.
constexpr std::array<unsigned char, 256> kEntryByteAsMask = [] {
  std::array<unsigned char, 256> table{};
  for (size_t byte = 0; byte < table.size(); ++byte) {
    table[byte] = static_cast<unsigned char>(upperCaseLetter(static_cast<char>(byte)));
  }
  return table;
}();

// Candidate starts are found by comparing entry bytes with the bit 0x20 set
// against the mask's first two bytes with that bit set. For a letter that finds
// both cases; for any other byte it finds the byte itself and perhaps one more,
// which the full comparison then turns down. No true start is ever missed, and
// two bytes rule out far more places than one: most lines hold an "r" or an "e".
constexpr unsigned char kCaseBit = 0x20;

struct Anchor {
  unsigned char first;
  unsigned char second;
  bool twoBytes;  // false for a one-byte mask
};

Anchor anchorOf(std::string_view upperMask) {
  const auto withCaseBit = [](char byte) { return static_cast<unsigned char>(byte | kCaseBit); };
  const bool twoBytes = upperMask.size() > 1;
  return {withCaseBit(upperMask[0]), twoBytes ? withCaseBit(upperMask[1]) : kCaseBit, twoBytes};
}

bool anchorAt(const unsigned char* bytes, Anchor anchor) {
  return (bytes[0] | kCaseBit) == anchor.first &&
         (!anchor.twoBytes || (bytes[1] | kCaseBit) == anchor.second);
}

// The first start in [from, limit) where the anchor stands, or `limit`. The caller
// guarantees that a mask fits at every start below `limit`, so both anchor bytes
// can be read there.
size_t findCandidateBytewise(const unsigned char* data, size_t from, size_t limit,
                             Anchor anchor) {
  for (; from < limit; ++from) {
    if (anchorAt(data + from, anchor)) return from;
  }
  return limit;
}

#if defined(__SSE2__)
// Sixteen starts per step. The last, partial block is read as the final sixteen
// starts, overlapping the block before, so nothing is read past the entry's end.
size_t findCandidate(const unsigned char* data, size_t from, size_t limit, Anchor anchor) {
  const __m128i caseBit = _mm_set1_epi8(static_cast<char>(kCaseBit));
  const __m128i first = _mm_set1_epi8(static_cast<char>(anchor.first));
  const __m128i second = _mm_set1_epi8(static_cast<char>(anchor.second));
  auto equalBits = [&](size_t start, __m128i wanted) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + start));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(block, caseBit), wanted)));
  };
  auto hitsAt = [&](size_t start) {
    const unsigned hits = equalBits(start, first);
    return anchor.twoBytes && hits != 0 ? hits & equalBits(start + 1, second) : hits;
  };
  for (; from + 16 <= limit; from += 16) {
    const unsigned hits = hitsAt(from);
    if (hits != 0) return from + static_cast<size_t>(__builtin_ctz(hits));
  }
  if (from >= limit || limit < 16) return findCandidateBytewise(data, from, limit, anchor);
  const size_t lastBlock = limit - 16;
  const unsigned hits = hitsAt(lastBlock) & (0xFFFFu << (from - lastBlock));
  return hits != 0 ? lastBlock + static_cast<size_t>(__builtin_ctz(hits)) : limit;
}
#else
size_t findCandidate(const unsigned char* data, size_t from, size_t limit, Anchor anchor) {
  return findCandidateBytewise(data, from, limit, anchor);
}
#endif

bool maskMatchesAt(const unsigned char* entry, std::string_view upperMask) {
  for (size_t i = 0; i < upperMask.size(); ++i) {
    if (kEntryByteAsMask[entry[i]] != static_cast<unsigned char>(upperMask[i])) return false;
  }
  return true;
}

}  // namespace

DiscAndPath splitDiscAndPath(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {std::string_view(), line};
  return {line.substr(0, equals), line.substr(equals + 1)};
}

bool holdsLineBreak(std::string_view text) {
  // A byte loop: find_first_of would search the set of three once per byte.
  for (const char byte : text) {
    if (byte == '\r' || byte == '\n' || byte == '\0') return true;
  }
  return false;
}

std::string upperCaseMask(std::string_view typedMask) {
  std::string mask(typedMask);
  for (char& byte : mask) byte = upperCaseLetter(byte);
  return mask;
}

bool MaskMatch(std::string_view entry, std::string_view upperMask) {
  if (upperMask.empty()) return true;
  if (entry.size() < upperMask.size()) return false;
  const auto* data = reinterpret_cast<const unsigned char*>(entry.data());
  const size_t limit = entry.size() - upperMask.size() + 1;  // starts where the mask fits
  const Anchor anchor = anchorOf(upperMask);
  for (size_t start = 0; start < limit; ++start) {
    start = findCandidate(data, start, limit, anchor);
    if (start >= limit) return false;
    if (maskMatchesAt(data + start, upperMask)) return true;
  }
  return false;
}

}  // namespace mixotron
