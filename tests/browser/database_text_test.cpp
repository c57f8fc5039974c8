/*
 * Tests how the music database text is parsed, shown, compared and searched. A line splits into
 * disc and path at its first "=", and the path splits into folder and file name at its last "/";
 * title and artist come from the file name alone. DatabaseText loads a whole file, and lineCount
 * counts its CR bytes. search hands back views of the lines that contain an upper-cased mask, from
 * the file's last line to its first. A load that fails leaves it empty and not loaded.
 */
#include "mixer/browser/database_text.h"

#include "common/music_database_line.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace mixotron {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string_view>;

// The disc "Rock 1" comes before the first "=", the folder is /media/d/Pop and the file name is
// "Artist - Title.mp3", whose " - " gives artist Artist and title Title; kJazzLine has no " - ",
// so its artist is empty.
constexpr const char* kPopLine = "Rock 1=/media/d/Pop/Artist - Title.mp3";
constexpr const char* kJazzLine = "Jazz=/media/e/Other.mp3";

struct SplitCase {
  const char* line;
  const char* disc;
  const char* path;
  const char* folder;
  const char* fileName;
};

TEST(SplitDatabaseLineTest, DiscAtTheFirstEqualsFolderAtTheLastSlash) {
  // Each row traces the two cuts. "A=B=/c/d.mp3" cuts only at the first "=". A line with no "="
  // has an empty disc and is all path. A slash at position 0 leaves an empty folder, no slash
  // makes the whole path the file name, and a trailing slash leaves an empty file name.
  const SplitCase cases[] = {
      {kPopLine, "Rock 1", "/media/d/Pop/Artist - Title.mp3", "/media/d/Pop", "Artist - Title.mp3"},
      {"/media/x/a.mp3", "", "/media/x/a.mp3", "/media/x", "a.mp3"},
      {"A=B=/c/d.mp3", "A", "B=/c/d.mp3", "B=/c", "d.mp3"},
      {"=/root.mp3", "", "/root.mp3", "", "root.mp3"},
      {"Disc=bare.mp3", "Disc", "bare.mp3", "", "bare.mp3"},
      {"Disc=/media/d/", "Disc", "/media/d/", "/media/d", ""},
      {"", "", "", "", ""},
  };
  for (const SplitCase& c : cases) {
    const DatabaseLineFields fields = splitDatabaseLine(c.line);
    EXPECT_EQ(fields.disc, c.disc) << c.line;
    EXPECT_EQ(fields.path, c.path) << c.line;
    EXPECT_EQ(fields.folder, c.folder) << c.line;
    EXPECT_EQ(fields.fileName, c.fileName) << c.line;
  }
}

// Column 0 is the title and 1 the artist, both cut from the file name at " - " with the extension
// dropped; 2 is the disc and 3 the folder. Any other column, 4 or -1 here, gives empty text.
TEST(DatabaseCellTextTest, TitleArtistDiscFolder) {
  EXPECT_EQ(databaseCellText(kPopLine, 0), "Title");
  EXPECT_EQ(databaseCellText(kPopLine, 1), "Artist");
  EXPECT_EQ(databaseCellText(kPopLine, 2), "Rock 1");
  EXPECT_EQ(databaseCellText(kPopLine, 3), "/media/d/Pop");
  EXPECT_EQ(databaseCellText(kPopLine, 4), "");
  EXPECT_EQ(databaseCellText(kPopLine, -1), "");
  // The name rule works on the file name only: a "-" in a folder is no artist.
  EXPECT_EQ(databaseCellText("X=/media/hip-hop/Song.mp3", 1), "");
}

TEST(CompareDatabaseLinesTest, ComparesTheChosenColumnIgnoringCase) {
  // Title alpha, artist zed, disc Zeta, folder /m; against title Beta, artist
  // Apple, disc alpha, folder /n. Compared byte for byte, title and disc would go
  // the other way.
  const char* first = "Zeta=/m/zed - alpha.mp3";
  const char* second = "alpha=/n/Apple - Beta.mp3";
  struct KeyCase {
    int key;
    int sign;
  };
  // Keys 0 to 3 pick title, artist, disc and folder in ascending order. Adding 8 (keys 8 to 11)
  // gives the same column with the sign reversed. Keys 4 and 15 pick no column, so the lines
  // compare equal. Ignoring case: alpha < Beta gives -1, zed > Apple gives +1, Zeta > alpha gives
  // +1 and /m < /n gives -1.
  const KeyCase cases[] = {{0, -1}, {8, +1}, {1, +1}, {9, -1}, {2, +1},
                           {10, -1}, {3, -1}, {11, +1}, {4, 0}, {15, 0}};
  for (const KeyCase& c : cases) {
    const int order = compareDatabaseLines(first, second, c.key);
    EXPECT_EQ((order > 0) - (order < 0), c.sign) << "key " << c.key;
  }
  // A line compares equal to itself whether a column is ascending or reversed.
  for (int key : {0, 1, 2, 3, 8, 11}) {
    EXPECT_EQ(compareDatabaseLines(first, first, key), 0) << "key " << key;
  }
  // The title comes from the file name, not from the path as written.
  EXPECT_LT(compareDatabaseLines("D=/m/Zed - Apple.mp3", "D=/m/Apple - Zed.mp3", 0), 0);
}

TEST(DatabaseLineEntryTest, HandsOnThePathAndTheNameOnly) {
  // The entry carries the path, title and artist cut from the line; the disc is dropped, and bpm
  // and status start at zero.
  TrackEntryPtr entry = databaseLineEntry(kPopLine);
  EXPECT_EQ(entry->path, "/media/d/Pop/Artist - Title.mp3");
  EXPECT_EQ(entry->title, "Title");
  EXPECT_EQ(entry->artist, "Artist");
  EXPECT_EQ(entry->bpm, 0.0f);
  EXPECT_EQ(entry->status, 0);
  // With no "=", the whole line is the path.
  EXPECT_EQ(databaseLineEntry("/media/x/Solo.mp3")->path, "/media/x/Solo.mp3");
}

class DatabaseTextTest : public testing::IsolatedTest {
 protected:
  // Writes the bytes under the database file name and loads them, failing the test if load reports
  // false.
  DatabaseText loaded(const std::string& bytes) {
    writeBytes(kMusicDatabaseFileName, bytes);
    DatabaseText database;
    EXPECT_TRUE(database.load(std::string(kMusicDatabaseFileName)));
    return database;
  }
};

TEST_F(DatabaseTextTest, ListsEveryLineInReverseFileOrder) {
  DatabaseText database = loaded(std::string(kPopLine) + "\r\n" + kJazzLine + "\r\n");
  EXPECT_TRUE(database.loaded());
  // lineCount counts CR bytes rather than lines: two "\r\n" ends give 2.
  EXPECT_EQ(database.lineCount(), 2);
  // An empty mask matches every line, and search lists them from the file's last line to its
  // first.
  const Lines all = database.search("");
  ASSERT_EQ(all, (Lines{kJazzLine, kPopLine}));
  EXPECT_EQ(databaseCellText(all[0], 0), "Other");
  EXPECT_EQ(databaseCellText(all[0], 1), "");
  EXPECT_EQ(databaseCellText(all[0], 2), "Jazz");
  EXPECT_EQ(databaseCellText(all[0], 3), "/media/e");
}

TEST_F(DatabaseTextTest, MasksMatchAnywhereInTheLine) {
  DatabaseText database = loaded(std::string(kPopLine) + "\r\n" + kJazzLine + "\r\n");
  struct MaskCase {
    const char* typed;
    Lines found;
  };
  // Masks go through upperCaseMask first, so typed letter case never matters; a match may fall in
  // the disc, the folder or the file name.
  const MaskCase cases[] = {
      {"pop", {kPopLine}},          // through its folder
      {"rock", {kPopLine}},         // through its disc
      {"/MEDIA/", {kJazzLine, kPopLine}},
      {"title.MP3", {kPopLine}},
      {"classical", {}},
      {"mp3\r", {}},  // line ends are no part of a line
  };
  for (const MaskCase& c : cases) {
    EXPECT_EQ(database.search(upperCaseMask(c.typed)), c.found) << c.typed;
  }
}

TEST_F(DatabaseTextTest, AnEmptyLineAtTheStartIsTestedOnce) {
  DatabaseText database = loaded("\r\n" + std::string(kJazzLine) + "\r\n");
  // The blank first line is listed once, as an empty view, after the Jazz line because search runs
  // from the end; a non-empty mask skips it.
  EXPECT_EQ(database.search(""), (Lines{kJazzLine, ""}));
  EXPECT_EQ(database.search("JAZZ"), Lines{kJazzLine});
}

TEST_F(DatabaseTextTest, LineEndsOfEveryKindAndBlankLines) {
  // LF, a lone CR, CR CR LF and a NUL byte each end a line, and blank lines between lines are
  // dropped; the last line needs no end. The std::string literal keeps the NUL, which a plain C
  // string would cut short.
  DatabaseText database = loaded("a=/x\n\nb=/y\r\r\nc=/z\0d=/w"s);
  // Only the two CR bytes count toward lineCount, though four lines are listed.
  EXPECT_EQ(database.lineCount(), 2);
  EXPECT_EQ(database.search(""), (Lines{"d=/w", "c=/z", "b=/y", "a=/x"}));
}

// The search passes over whole blocks of lines where the mask is absent: lines at
// the edges of those blocks, and lines longer than a block, must be found as a
// line-by-line search finds them.
TEST_F(DatabaseTextTest, LargeDatabaseGivesWhatALineByLineSearchGives) {
  std::string file;
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) {
    std::string line = "Disc " + std::to_string(i % 7) + "=/media/cd/";
    line += i % 500 == 3 ? std::string(5000, 'x') : std::string(size_t(i % 90), 'y');
    line += i % 13 == 0 ? "/Rare Find.mp3" : "/Common.mp3";
    lines.push_back(line);
    // Every 17th line, 177 of them from 0 to 2992, ends in "\r\n\r\n\n", which adds one CR and two
    // blank lines; hence 3000 + 177 CRs.
    file += line + (i % 17 == 0 ? "\r\n\r\n\n" : "\r\n");
  }
  DatabaseText database = loaded(file);
  // Every CR counted, wherever it falls in the sixteen-byte steps of the load.
  EXPECT_EQ(database.lineCount(), 3000 + 177);
  for (const char* typed : {"", "rare", "disc 3=", "xxxxxxxx", "yyy/common", "nowhere"}) {
    const std::string mask = upperCaseMask(typed);
    Lines expected;
    // The expected list walks the lines from last to first, as search returns them, and tests each
    // one with MaskMatch alone.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
      if (MaskMatch(*line, mask)) expected.push_back(*line);
    }
    EXPECT_EQ(database.search(mask), expected) << typed;
  }
  // A mask holding a NUL byte finds nothing, since a NUL ends a line and so no line contains one.
  EXPECT_TRUE(database.search("X\0Y"s).empty());
}

TEST_F(DatabaseTextTest, AnEmptyFileHasNoLines) {
  // An empty file still loads: loaded() is true, with no lines to list.
  DatabaseText database = loaded("");
  EXPECT_TRUE(database.loaded());
  EXPECT_TRUE(database.search("").empty());
}

TEST_F(DatabaseTextTest, AFileThatCannotBeReadIsNotLoaded) {
  DatabaseText database;
  // The file has not been written yet, so this load fails; a directory at the same path fails as
  // well.
  EXPECT_FALSE(database.load(std::string(kMusicDatabaseFileName)));
  EXPECT_FALSE(database.loaded());
  EXPECT_TRUE(database.search("").empty());

  std::filesystem::create_directory(kMusicDatabaseFileName);
  EXPECT_FALSE(database.load(std::string(kMusicDatabaseFileName)));
  EXPECT_FALSE(database.loaded());
}

TEST_F(DatabaseTextTest, ALoadThatFailsDropsTheTextOfTheLastOne) {
  DatabaseText database = loaded(std::string(kJazzLine) + "\r\n");
  ASSERT_EQ(database.search("").size(), 1u);
  // A failed load clears the text of the previous successful one: loaded() turns false, lineCount
  // falls to 0 and search finds nothing.
  EXPECT_FALSE(database.load((tempDir() / "missing.txt").string()));
  EXPECT_FALSE(database.loaded());
  EXPECT_EQ(database.lineCount(), 0);
  EXPECT_TRUE(database.search("").empty());
}

}  // namespace
}  // namespace mixotron
