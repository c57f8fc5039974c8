#include "common/music_database_line.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace mixotron {
namespace {

struct MaskCase {
  const char* entry;
  const char* typedMask;
  bool matches;
};

TEST(MaskMatch, FindsTheTypedMaskAnywhereInTheEntry) {
  const char* const line = "Rock 1=/media/cdrom/Pop/Artist - Title.mp3";
  const MaskCase cases[] = {
      {line, "", true},                   // an empty mask lists everything
      {"", "", true},
      {"", "a", false},
      {line, "rock", true},               // through the disc name
      {line, "ROCK 1=", true},
      {line, "/media/cdrom", true},       // a mount point finds the whole disc
      {line, "pop", true},                // through a folder
      {line, "tItLe.MP3", true},          // case on either side
      {line, ".mp3 ", false},             // running past the end
      {line, "rock 2", false},
      {"Pop", "pops", false},             // entry shorter than the mask
      {"Caf\xC3\xA9", "caf\xC3\xA9", true},        // accented bytes match exactly...
      {"CAF\xC3\x89", "caf\xC3\xA9", false},       // ...not in their other case
      {"Cafe", "caf\xC3\xA9", false},              // ...nor as the plain letter
      {"a@b", "`", false},                // bytes one case bit apart are different
      {"a`b", "@", false},
      {"a`b", "`", true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string("'") + test.entry + "' with mask '" + test.typedMask + "'");
    EXPECT_EQ(MaskMatch(test.entry, upperCaseMask(test.typedMask)), test.matches);
  }
}

TEST(MaskMatch, UpperCasesOnlyAsciiLettersOfTheMask) {
  EXPECT_EQ(upperCaseMask("pop \xC3\xA9 a-z 09"), "POP \xC3\xA9 A-Z 09");
}

TEST(MaskMatch, AMaskLeftInLowerCaseMatchesNothing) {
  EXPECT_FALSE(MaskMatch("rock", "rock"));
}

// The search scans blocks of bytes rather than position by position. Compared with
// the plain loop on many entries of every length around the block size, with masks
// of letters, their other case, accented bytes and bytes one case bit apart.
bool referenceMaskMatch(std::string_view entry, std::string_view upperMask) {
  if (upperMask.empty()) return true;
  for (size_t start = 0; start < entry.size(); ++start) {
    size_t i = 0;
    for (; i < upperMask.size() && start + i < entry.size(); ++i) {
      char byte = entry[start + i];
      if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 32);
      if (byte != upperMask[i]) break;
    }
    if (i == upperMask.size()) return true;
  }
  return false;
}

TEST(MaskMatch, AgreesWithThePlainLoopOnEveryLengthAndPosition) {
  const std::string alphabet = "aAbB@`=/ \xC3\xA9\x89";
  std::mt19937 random(11);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  auto randomText = [&](size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += alphabet[pick(random)];
    return text;
  };
  for (size_t length = 0; length <= 70; ++length) {
    for (int round = 0; round < 60; ++round) {
      const std::string entry = randomText(length);
      const std::string mask = round % 3 == 0 ? randomText(1 + round % 4)
                                              : upperCaseMask(randomText(1 + round % 4));
      ASSERT_EQ(MaskMatch(entry, mask), referenceMaskMatch(entry, mask))
          << "entry '" << entry << "' mask '" << mask << "'";
    }
  }
}

// The mixer hands over lines that lie inside one large buffer, so a byte that
// would complete the mask just past the line's end must not count.
TEST(MaskMatch, FindsAMaskAtEveryPlaceButNotPastTheEntrysEnd) {
  for (size_t length = 3; length <= 48; ++length) {
    for (size_t at = 0; at + 3 <= length; ++at) {
      std::string buffer(length + 1, '.');
      buffer.replace(at, 3, "xYz");
      const std::string_view entry = std::string_view(buffer).substr(0, length);
      ASSERT_TRUE(MaskMatch(entry, "XYZ")) << "length " << length << " at " << at;
      ASSERT_EQ(MaskMatch(entry, "XYZ."), at + 3 < length) << "length " << length << " at " << at;
    }
  }
}

TEST(DiscAndPath, SplitsAtTheFirstEqualsSign) {
  const struct {
    const char* line;
    const char* disc;
    const char* path;
  } cases[] = {
      {"Rock 1=/media/cdrom/Pop/a.mp3", "Rock 1", "/media/cdrom/Pop/a.mp3"},
      {"Rock=Classics=/media/cdrom/a.mp3", "Rock", "Classics=/media/cdrom/a.mp3"},
      {"=/home/dj/a.mp3", "", "/home/dj/a.mp3"},
      {"/home/dj/a.mp3", "", "/home/dj/a.mp3"},
      {"", "", ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.line);
    const DiscAndPath split = splitDiscAndPath(test.line);
    EXPECT_EQ(split.disc, test.disc);
    EXPECT_EQ(split.path, test.path);
  }
}

}  // namespace
}  // namespace mixotron
