/*
 * Checks compareIgnoringCase and writeBaseSortKey. Fixed pairs pin the order of punctuation,
 * digits, letters, hyphens, apostrophes and multi-byte UTF-8 letters, and which texts tie. Two
 * randomized checks then build texts from pieces that reach the comparison's special paths. The
 * first sorts them with the comparison and checks every pair for a consistent order. The second
 * checks that the byte order of the sort keys never contradicts the comparison. foldCase is the
 * separate model of which texts must tie.
 */
#include "common/text_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace mixotron {
namespace {

// Reduces a comparison result to -1, 0 or 1, since only its sign is meaningful; for example,
// sign(-7) is -1 and sign(42) is 1.
int sign(int value) { return (value > 0) - (value < 0); }

// One expected ordering, where first must sort strictly before second; why is printed with any
// failure through SCOPED_TRACE.
struct OrderedPair {
  const char* first;
  const char* second;
  const char* why;
};

TEST(CompareIgnoringCase, SortsFirstBeforeSecond) {
  const OrderedPair cases[] = {
      {"!", "0", "punctuation before digits"},
      {"9", "A", "digits before letters"},
      {" ", "#", "space before other punctuation"},
      {"a", "B", "letters without regard to case"},
      {"B", "c", "letters without regard to case"},
      {"Rock 1=x", "Rock=x", "a space before the equals sign"},
      {"co-opa", "coopb", "hyphen passed over at the first level"},
      {"coopa", "co-opb", "hyphen passed over at the first level"},
      {"it'sa", "itsb", "apostrophe passed over at the first level"},
      {"co-op", "coop", "a hyphen breaks the tie"},
      {"e", "\xC3\xA9", "plain letter before its accented form"},
      {"\xC3\xA9" "a", "eb", "accented letter sorts with its base letter"},
      {"\xC3\x89", "f", "accented capital sorts with its base letter"},
      {"ss", "\xC3\x9F", "sharp s ties with ss, then the plain form first"},
      {"ssa", "\xC3\x9F" "b", "sharp s counts as ss"},
      {"aea", "\xC3\xA6" "b", "ae ligature counts as ae"},
      {"tha", "\xC3\x9E" "b", "thorn counts as th"},
      {"z", "\xC5\x82", "other UTF-8 letters after a..z"},
      {"ab", "abc", "a prefix sorts first"},
      {"", "-", "an empty text before a lone hyphen"},
  };
  // Each pair is checked both ways, so swapping the arguments must also swap the sign of the
  // result.
  for (const auto& pair : cases) {
    SCOPED_TRACE(std::string(pair.first) + " < " + pair.second + ": " + pair.why);
    EXPECT_LT(compareIgnoringCase(pair.first, pair.second), 0);
    EXPECT_GT(compareIgnoringCase(pair.second, pair.first), 0);
  }
}

TEST(CompareIgnoringCase, EqualOnlyWhenEqualIgnoringCase) {
  const std::pair<const char*, const char*> equal[] = {
      {"Rock=/Media/Pop", "rock=/media/POP"},
      {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"},  // "Été" and "éTÉ"
      {"x\xC3\xA9" "a", "x\xC3\x89" "a"},           // identical up to the lead byte
      {"", ""},
  };
  // Only ties are checked here; the random order check covers texts that differ beyond case and so
  // must never tie.
  for (const auto& [a, b] : equal) {
    SCOPED_TRACE(std::string(a) + " == " + b);
    EXPECT_EQ(compareIgnoringCase(a, b), 0);
  }
}

// The comparison must be a total order whose ties are exactly the texts equal
// ignoring case, or sorting and binary search disagree. Random texts over the
// characters that take special paths check that on many pairs.
std::string foldCase(const std::string& text) {
  std::string folded = text;
  for (size_t i = 0; i < folded.size(); ++i) {
    auto byte = static_cast<unsigned char>(folded[i]);
    // ASCII capitals are lowered by adding 32, so 'R' (82) becomes 'r' (114).
    if (byte >= 'A' && byte <= 'Z') folded[i] = static_cast<char>(byte + 32);
    // The lead byte is read from the already folded text, which is harmless because a lowered
    // ASCII letter can never be 0xC3.
    const bool afterLead = i > 0 && static_cast<unsigned char>(folded[i - 1]) == 0xC3;
    // A continuation byte from 0x80 to 0x9E after lead 0xC3, except 0x97, is raised by 0x20. So C3
    // 89 becomes C3 A9, the pair the second equal case treats as the same letter.
    if (afterLead && byte >= 0x80 && byte <= 0x9E && byte != 0x97) {
      folded[i] = static_cast<char>(byte + 0x20);
    }
  }
  return folded;
}

std::string randomText(std::mt19937& random) {
  // The pieces hold two-byte forms, a bare lead byte 0xC3 with nothing after it, and ASCII the
  // comparison skips or weighs specially, so random joins reach every branch.
  static const std::vector<std::string> pieces = {
      "a", "A", "e", "E", "s", "ss", "ae", "-", "'", " ", "1", "=",
      "\xC3\xA9", "\xC3\x89", "\xC3\x9F", "\xC3\xA6", "\xC3\x86", "\xC3\x97", "\xC3\xBF",
      "\xC3", "\xC5\x82"};
  // Lengths run from 0 to 5 pieces, so empty texts and exact duplicates turn up often among 400
  // draws.
  std::uniform_int_distribution<size_t> length(0, 5);
  std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
  std::string text;
  for (size_t n = length(random); n > 0; --n) text += pieces[piece(random)];
  return text;
}

TEST(CompareIgnoringCase, IsATotalOrderWithCaseOnlyTies) {
  // A fixed seed keeps the drawn texts, and so any failure, the same on every run.
  std::mt19937 random(7);
  std::vector<std::string> texts;
  for (int i = 0; i < 400; ++i) texts.push_back(randomText(random));
  // std::sort needs a strict weak ordering; the loops below check that what it produced is
  // consistent.
  std::sort(texts.begin(), texts.end(),
            [](const auto& a, const auto& b) { return compareIgnoringCase(a, b) < 0; });

  for (size_t i = 0; i < texts.size(); ++i) {
    // j starts at i, so each pair is checked once, along with each text against itself; order must
    // be at most 0 because the list is sorted.
    for (size_t j = i; j < texts.size(); ++j) {
      const int order = compareIgnoringCase(texts[i], texts[j]);
      ASSERT_LE(order, 0) << "sorted order broken between " << i << " and " << j;
      ASSERT_EQ(sign(order), -sign(compareIgnoringCase(texts[j], texts[i])));
      // Ties must be exactly the texts foldCase makes identical, so "co-op" and "coop" must not
      // tie even though the first level passes over the hyphen.
      ASSERT_EQ(order == 0, foldCase(texts[i]) == foldCase(texts[j]))
          << "'" << texts[i] << "' vs '" << texts[j] << "'";
    }
  }
}

// The sort keys must order texts as the comparison's first level does, or a
// database sorted on them would be out of order for the binary searches. Where
// keys tie, the whole comparison decides.
TEST(BaseSortKey, OrdersAsTheComparisonsFirstLevel) {
  // A different seed from the order check, so other texts are drawn.
  std::mt19937 random(11);
  std::vector<std::string> texts;
  for (int i = 0; i < 400; ++i) texts.push_back(randomText(random));
  // Joins of three random texts reach up to 15 pieces, so the keys are compared past their first
  // few bytes.
  for (int i = 0; i < 40; ++i) texts.push_back(randomText(random) + randomText(random) + randomText(random));
  texts.push_back("\xC3");  // a lead byte at the very end
  texts.push_back("abcdefg\xC3\x9F" "x");  // sharp s: two key bytes
  texts.push_back("abcdefgssx");
  texts.push_back("abcdefgh--");
  const auto keyOf = [](const std::string& text) {
    // The buffer is sized to the text's length, which is taken as room enough for its key. The
    // count writeBaseSortKey returns becomes the key's length.
    std::string key(text.size(), '\0');
    key.resize(writeBaseSortKey(text, key.data()));
    return key;
  };
  for (const std::string& a : texts) {
    const std::string keyA = keyOf(a);
    // No key may hold a zero byte, checked on every text.
    ASSERT_EQ(keyA.find('\0'), std::string::npos) << a;
    for (const std::string& b : texts) {
      const int keyOrder = sign(std::string_view(keyA).compare(keyOf(b)));
      const int order = sign(compareIgnoringCase(a, b));
      // Equal keys prove nothing about order, because the comparison's later levels break
      // first-level ties.
      if (keyOrder != 0) {
        ASSERT_EQ(keyOrder, order) << "'" << a << "' vs '" << b << "'";
      }
    }
  }
  // Sharp s must give the same key as ss, matching the first-level tie in the fixed cases.
  EXPECT_EQ(keyOf("abcdefg\xC3\x9F" "x"), keyOf("abcdefgssx"));
}

}  // namespace
}  // namespace mixotron
