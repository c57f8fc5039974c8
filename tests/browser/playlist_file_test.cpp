/*
 * Tests the playlist reader and writer. parsePlaylistText turns raw bytes and a base folder into
 * track paths. readPlaylistPaths reads a file and resolves its entries against that file's own
 * folder. writeM3uFile writes one path per line, and reading the result back must give the same
 * list. The table-driven parsing tests need no disk; the file tests use the private folder that
 * IsolatedTest provides through tempDir.
 */
#include "mixer/browser/playlist_file.h"

#include "tests/support/file_size_limit.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace mixotron {
namespace {

using namespace std::string_literals;
using Paths = std::vector<std::string>;

// One table row: what is streamed into the failure message, so a failing row names itself. bytes
// is a std::string, and rows with embedded zero bytes use the s suffix so the literal is not cut
// short at the first '\0'.
struct ParseCase {
  const char* what;
  std::string bytes;
  Paths paths;
};

// Each row is parsed against the folder "/m". In the PLS row with bad keys, only FILE3 and file6
// survive. "File=" has no number and "FileX=" a non-numeric one. "File4=" is empty. " File5"
// starts with a space, and nothing is trimmed.
TEST(ParsePlaylistTextTest, ReadsM3uAndPlsForms) {
  const ParseCase cases[] = {
      {"CR LF ends, no final line end", "/m/a.mp3\r\n/m/b.mp3", {"/m/a.mp3", "/m/b.mp3"}},
      {"lone CR and LF end lines too", "/m/a.mp3\r/m/b.mp3\n\n\r/m/c.mp3\n",
       {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}},
      {"extended M3U: comment lines are no paths",
       "#EXTM3U\r\n#EXTINF:215,Artist - Title\r\n/m/Artist - Title.mp3\r\n",
       {"/m/Artist - Title.mp3"}},
      {"PLS: only File keys, NumberOfEntries does not stop the reading",
       "[playlist]\nFile1=/m/x.mp3\nTitle1=X\nNumberOfEntries=1\nFile2=/m/y.mp3\n",
       {"/m/x.mp3", "/m/y.mp3"}},
      {"PLS: NumberOfEntries first", "[playlist]\nNumberOfEntries=2\nFile1=/m/x.mp3\nVersion=2\n",
       {"/m/x.mp3"}},
      {"PLS: key case, bad keys, empty values, '=' inside the value",
       "[PlayList]\nFILE3=/m/z.mp3\nFile=/m/nokey.mp3\nFileX=/m/bad.mp3\nFile4=\n"
       "Length1=100\nno equals sign\n File5=/m/space.mp3\nfile6=/m/a=b.mp3\n",
       {"/m/z.mp3", "/m/a=b.mp3"}},
      {"[playlist] in the middle switches the rules from there on",
       "/m/a.mp3\n[PLAYLIST]\n/m/b.mp3\nFile1=/m/c.mp3\n", {"/m/a.mp3", "/m/c.mp3"}},
      {"[playlist] only when it is the whole line", "/m/[playlist]\nFile1=/m/c.mp3\n",
       {"/m/[playlist]", "/m/File1=/m/c.mp3"}},
      {"zero bytes end lines", "/m/a.mp3\n\0/m/b.mp3\0/m/c.mp3"s,
       {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}},
      {"the old mixer's final zero byte", "/m/a.mp3\n/m/b.mp3\n\0"s, {"/m/a.mp3", "/m/b.mp3"}},
      {"nothing is trimmed", "/m/a b.mp3  \n/m/\tc.mp3\n", {"/m/a b.mp3  ", "/m/\tc.mp3"}},
      {"a UTF-8 byte-order mark is passed over", "\xEF\xBB\xBF#EXTM3U\n/m/caf\xC3\xA9.mp3\n",
       {"/m/caf\xC3\xA9.mp3"}},
      {"relative paths against the playlist's folder",
       "a.mp3\nsub/b.mp3\n../c.mp3\n /d.mp3\n[playlist]\nFile1=e.mp3\n",
       {"/m/a.mp3", "/m/sub/b.mp3", "/m/../c.mp3", "/m/ /d.mp3", "/m/e.mp3"}},
      {"no lines at all", "\r\n\r\n\0"s, {}},
  };
  for (const ParseCase& c : cases) {
    // The same base folder is used for every row, so each relative path in the expected lists
    // starts with "/m/".
    EXPECT_EQ(parsePlaylistText(c.bytes, "/m"), c.paths) << c.what;
  }
}

// A file: URL becomes a path only when its host is empty or localhost and every escape is valid
// and not %00. Otherwise it is kept exactly as written, not joined to "/m". "file:name.mp3",
// lacking a slash after the scheme, counts as a relative name.
TEST(ParsePlaylistTextTest, LocalFileUrlsAreReadAsPaths) {
  const ParseCase cases[] = {
      {"escapes decoded", "file:///home/dj/My%20Song%21.mp3\n", {"/home/dj/My Song!.mp3"}},
      {"scheme in any case, localhost, UTF-8 bytes, escapes in either case",
       "FILE://localhost/m/Caf%C3%a9.mp3\r\n", {"/m/Caf\xC3\xA9.mp3"}},
      {"one slash, and an escaped percent sign", "file:/m/100%25%2b.mp3\n", {"/m/100%+.mp3"}},
      {"a PLS value", "[playlist]\nFile1=file:///m/x%20y.mp3\n", {"/m/x y.mp3"}},
      {"another host stays as written", "file://server/m/a.mp3\n", {"file://server/m/a.mp3"}},
      {"a broken escape stays as written", "file:///m/50%.mp3\nfile:///m/%zz.mp3\n",
       {"file:///m/50%.mp3", "file:///m/%zz.mp3"}},
      // The path would end at the zero byte and name another file.
      {"an escaped zero byte stays as written", "file:///m/a.mp3%00.txt\n",
       {"file:///m/a.mp3%00.txt"}},
      {"not a URL: relative names", "file:name.mp3\nfiles/%20.mp3\n",
       {"/m/file:name.mp3", "/m/files/%20.mp3"}},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(parsePlaylistText(c.bytes, "/m"), c.paths) << c.what;
  }
}

// Joining does not double a trailing slash, so "/" and "/m/" both give one separator. An empty
// folder leaves the relative path unchanged.
TEST(ParsePlaylistTextTest, RelativePathsInTheRootOrWithoutAFolder) {
  EXPECT_EQ(parsePlaylistText("a.mp3\n", "/"), Paths{"/a.mp3"});
  EXPECT_EQ(parsePlaylistText("a.mp3\n", "/m/"), Paths{"/m/a.mp3"});
  // A playlist named without its folder lies in the current directory, and so do
  // its relative paths.
  EXPECT_EQ(parsePlaylistText("a.mp3\n", ""), Paths{"a.mp3"});
}

// Gives each test its own tempDir plus the writeBytes and readBytes helpers. The relative name at
// the end of the first test only resolves because the current directory is tempDir().
class PlaylistFileTest : public testing::IsolatedTest {};

TEST_F(PlaylistFileTest, ReadingResolvesAgainstTheFilesOwnFolder) {
  std::filesystem::create_directories(tempDir() / "lists");
  const std::filesystem::path list = tempDir() / "lists" / "set.m3u";
  writeBytes(list, "one.mp3\n/abs/two.mp3\n");
  const auto paths = readPlaylistPaths(list.string());
  ASSERT_TRUE(paths.has_value());
  // The relative line is joined to the playlist's folder; the absolute line is kept as is.
  EXPECT_EQ(*paths, (Paths{(tempDir() / "lists" / "one.mp3").string(), "/abs/two.mp3"}));

  // Named relative to the current directory: the tracks are too.
  EXPECT_EQ(readPlaylistPaths("lists/set.m3u"), (Paths{"lists/one.mp3", "/abs/two.mp3"}));
}

// A missing file and a directory both give no value. That differs from an empty file, which gives
// an empty list.
TEST_F(PlaylistFileTest, AFileThatCannotBeReadGivesNothing) {
  EXPECT_FALSE(readPlaylistPaths((tempDir() / "missing.m3u").string()).has_value());
  std::filesystem::create_directories(tempDir() / "folder.m3u");
  EXPECT_FALSE(readPlaylistPaths((tempDir() / "folder.m3u").string()).has_value());
  // An empty file is a readable, empty playlist.
  writeBytes(tempDir() / "empty.m3u", "");
  EXPECT_EQ(readPlaylistPaths((tempDir() / "empty.m3u").string()), Paths{});
}

// The written file has no header, only each path followed by "\n". Every path here is absolute, so
// nothing is rewritten on the way back and the round trip is exact.
TEST_F(PlaylistFileTest, TheMixersOwnFileReadsBackIdentically) {
  const Paths paths = {"/m/Artist - Title.mp3", "/m/ spaced  .mp3", "/m/#hash.mp3",
                       "/m/caf\xC3\xA9.mp3"};
  const std::string file = (tempDir() / "saved.m3u").string();
  ASSERT_TRUE(writeM3uFile(file, paths));
  EXPECT_EQ(readBytes(file),
            "/m/Artist - Title.mp3\n/m/ spaced  .mp3\n/m/#hash.mp3\n/m/caf\xC3\xA9.mp3\n");
  EXPECT_EQ(readPlaylistPaths(file), paths);
}

TEST_F(PlaylistFileTest, AnEmptyPlaylistIsAnEmptyFile) {
  const std::filesystem::path file = tempDir() / "empty.m3u";
  writeBytes(file, "old content\n");
  // An empty list still writes the file, truncating the old content to zero bytes rather than
  // removing the file.
  ASSERT_TRUE(writeM3uFile(file.string(), {}));
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

TEST_F(PlaylistFileTest, AFailedWriteLeavesTheOldFileAlone) {
  const std::filesystem::path file = tempDir() / "set.m3u";
  writeBytes(file, "/m/old.mp3\n");
  {
    // The size cap lasts only until the closing brace. It makes the longer write fail partway, and
    // readBytes afterwards runs without the cap.
    testing::FileSizeLimit fullDisk(4);
    EXPECT_FALSE(writeM3uFile(file.string(), {"/m/new-and-longer.mp3"}));
  }
  // The failed write must leave the previous bytes exactly as they were.
  EXPECT_EQ(readBytes(file), "/m/old.mp3\n");

  std::filesystem::create_directories(tempDir() / "folder.m3u");
  // When a directory stands at the target path, the write fails and nothing is created inside it.
  EXPECT_FALSE(writeM3uFile((tempDir() / "folder.m3u").string(), {"/m/a.mp3"}));
  EXPECT_TRUE(std::filesystem::is_directory(tempDir() / "folder.m3u"));
  EXPECT_EQ(std::filesystem::directory_iterator(tempDir() / "folder.m3u"),
            std::filesystem::directory_iterator());
}

}  // namespace
}  // namespace mixotron
