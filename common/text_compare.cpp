#include "common/text_compare.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace mixotron {

namespace {

// First-level weights. The ranges keep the class order: symbols, digits, letters,
// other bytes. Weight 0 marks the characters that level 1 passes over.
constexpr uint16_t kIgnored = 0;
constexpr uint16_t kSymbolBase = 0x100;
constexpr uint16_t kDigitBase = 0x200;
constexpr uint16_t kLetterBase = 0x300;
constexpr uint16_t kOtherByteBase = 0x400;

// UTF-8 writes U+00C0..U+00FF as this lead byte and a second byte 0x80..0xBF.
constexpr unsigned char kLatin1LetterLead = 0xC3;

constexpr bool isContinuationByte(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

constexpr uint16_t letterWeight(char lowerLetter) {
  return static_cast<uint16_t>(kLetterBase + (lowerLetter - 'a'));
}

// Base letters of U+00C0..U+00DF; the lower-case letters U+00E0..U+00FF share them.
// Two letters for the ligatures; none for "×" and "÷", which are not letters.
struct BaseLetters {
  char first;
  char second;
};
constexpr BaseLetters kLatin1Bases[32] = {
    {'a', 0}, {'a', 0}, {'a', 0}, {'a', 0}, {'a', 0}, {'a', 0}, {'a', 'e'}, {'c', 0},  // C0..C7
    {'e', 0}, {'e', 0}, {'e', 0}, {'e', 0}, {'i', 0}, {'i', 0}, {'i', 0},   {'i', 0},  // C8..CF
    {'d', 0}, {'n', 0}, {'o', 0}, {'o', 0}, {'o', 0}, {'o', 0}, {'o', 0},   {0, 0},    // D0..D7
    {'o', 0}, {'u', 0}, {'u', 0}, {'u', 0}, {'u', 0}, {'y', 0}, {'t', 'h'}, {'s', 's'},  // D8..DF
};

constexpr uint16_t singleByteWeight(unsigned char byte) {
  if (byte == '-' || byte == '\'') return kIgnored;
  if (byte >= '0' && byte <= '9') return static_cast<uint16_t>(kDigitBase + (byte - '0'));
  if (byte >= 'a' && byte <= 'z') return letterWeight(static_cast<char>(byte));
  if (byte >= 'A' && byte <= 'Z') return letterWeight(static_cast<char>(byte - 'A' + 'a'));
  if (byte < 0x80) return static_cast<uint16_t>(kSymbolBase + byte);
  return static_cast<uint16_t>(kOtherByteBase + byte);
}

// Hands out the first-level weights of a text one by one, skipping the ignored
// characters and expanding ligatures into two base letters.
class WeightReader {
 public:
  explicit WeightReader(std::string_view text) : text_(text) {}

  // The next weight, or 0 at the end of the text.
  uint16_t next() {
    if (pending_ != 0) return std::exchange(pending_, 0);
    while (position_ < text_.size()) {
      uint16_t weight = readCharacter();
      if (weight != kIgnored) return weight;
    }
    return 0;
  }

 private:
  uint16_t readCharacter() {
    const auto byte = static_cast<unsigned char>(text_[position_++]);
    if (byte == kLatin1LetterLead && position_ < text_.size()) {
      const auto second = static_cast<unsigned char>(text_[position_]);
      const BaseLetters* bases = latin1Letter(second);
      if (bases) {
        ++position_;
        if (bases->second != 0) pending_ = letterWeight(bases->second);
        return letterWeight(bases->first);
      }
    }
    return singleByteWeight(byte);
  }

  // The base letters of the Latin-1 character written as 0xC3 `second`, or null
  // when that is no Latin-1 letter.
  static const BaseLetters* latin1Letter(unsigned char second) {
    if (!isContinuationByte(second)) return nullptr;
    if (second == 0xBF) return &kYWithDiaeresis;  // ÿ: its capital lies outside Latin-1
    const BaseLetters& bases = kLatin1Bases[(second - 0x80) & 0x1F];
    return bases.first != 0 ? &bases : nullptr;
  }

  static constexpr BaseLetters kYWithDiaeresis = {'y', 0};

  std::string_view text_;
  size_t position_ = 0;
  uint16_t pending_ = 0;
};

// The key byte of each first-level weight: the weights in use, numbered from 1 in
// ascending order. They number 228 (64 symbols, 10 digits, 26 letters and 128
// other bytes), so each fits a byte and 0 is left for "the key has ended".
constexpr size_t kWeightCount = kOtherByteBase + 0x100;
constexpr std::array<uint8_t, kWeightCount> kKeyByteOfWeight = [] {
  std::array<bool, kWeightCount> used{};
  for (int byte = 0; byte < 0x100; ++byte) used[singleByteWeight(static_cast<unsigned char>(byte))] = true;
  used[kIgnored] = false;
  std::array<uint8_t, kWeightCount> keyBytes{};
  int next = 1;
  for (size_t weight = 0; weight < kWeightCount; ++weight) {
    if (used[weight]) keyBytes[weight] = static_cast<uint8_t>(next++);
  }
  return keyBytes;
}();

// The key byte of each single byte; 0 for the bytes passed over.
constexpr std::array<uint8_t, 0x100> kKeyByteOfByte = [] {
  std::array<uint8_t, 0x100> keyBytes{};
  for (int byte = 0; byte < 0x100; ++byte) {
    keyBytes[byte] = kKeyByteOfWeight[singleByteWeight(static_cast<unsigned char>(byte))];
  }
  return keyBytes;
}();

int compareBaseCharacters(std::string_view a, std::string_view b) {
  WeightReader readerA(a);
  WeightReader readerB(b);
  for (;;) {
    const uint16_t weightA = readerA.next();
    const uint16_t weightB = readerB.next();
    if (weightA != weightB) return weightA < weightB ? -1 : 1;
    if (weightA == 0) return 0;
  }
}

// Folds case byte by byte. A second byte 0x80..0x9E after 0xC3 is a capital
// Latin-1 letter (U+00C0..U+00DE) except 0x97 ("×"); its small letter lies 0x20
// higher. 0xC3 always starts a character, so looking one byte back is enough.
unsigned char foldedByte(std::string_view text, size_t index) {
  const auto byte = static_cast<unsigned char>(text[index]);
  if (byte >= 'A' && byte <= 'Z') return static_cast<unsigned char>(byte + ('a' - 'A'));
  const bool afterLead =
      index > 0 && static_cast<unsigned char>(text[index - 1]) == kLatin1LetterLead;
  if (afterLead && byte >= 0x80 && byte <= 0x9E && byte != 0x97) {
    return static_cast<unsigned char>(byte + 0x20);
  }
  return byte;
}

int compareFoldedBytes(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const unsigned char byteA = foldedByte(a, i);
    const unsigned char byteB = foldedByte(b, i);
    if (byteA != byteB) return byteA < byteB ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Identical leading bytes weigh the same on both levels, so only what follows them
// needs comparing; sorted database entries share long prefixes (disc name, folders).
// The cut must not split a two-byte Latin-1 letter: a cut right after 0xC3 moves
// back one byte.
size_t identicalPrefixLength(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  const auto mismatch = std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(common),
                                      b.begin());
  size_t length = static_cast<size_t>(mismatch.first - a.begin());
  if (length > 0 && static_cast<unsigned char>(a[length - 1]) == kLatin1LetterLead) --length;
  return length;
}

}  // namespace

size_t writeBaseSortKey(std::string_view text, char* key) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  char* out = key;
  for (size_t i = 0; i < size; ++i) {
    const unsigned char byte = bytes[i];
    if (byte == kLatin1LetterLead && i + 1 < size) {
      // Rare enough that the reader's own rule decides: a Latin-1 letter gives
      // one or two letters; anything else is the lead byte as it stands.
      WeightReader reader(text.substr(i, 2));
      const uint16_t first = reader.next();
      const uint16_t second = reader.next();
      if (first >= kLetterBase && first < kOtherByteBase) {
        *out++ = static_cast<char>(kKeyByteOfWeight[first]);
        if (second != 0) *out++ = static_cast<char>(kKeyByteOfWeight[second]);
        ++i;
        continue;
      }
    }
    // Written always, kept when not passed over: no branch to mispredict.
    const uint8_t keyByte = kKeyByteOfByte[byte];
    *out = static_cast<char>(keyByte);
    out += keyByte != 0 ? 1 : 0;
  }
  return static_cast<size_t>(out - key);
}

int compareIgnoringCase(std::string_view a, std::string_view b) {
  const size_t prefix = identicalPrefixLength(a, b);
  a.remove_prefix(prefix);
  b.remove_prefix(prefix);
  const int baseOrder = compareBaseCharacters(a, b);
  if (baseOrder != 0) return baseOrder;
  return compareFoldedBytes(a, b);
}

}  // namespace mixotron
