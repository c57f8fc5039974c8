#pragma once

#include "common/large_buffer.h"
#include "mixer/browser/track_entry.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mixotron {

// The four fields of a database line as the mixer shows them.
struct DatabaseLineFields {
  std::string_view disc;      // before the first "="; empty when there is none
  std::string_view path;      // after the first "="; the whole line when there is none
  std::string_view folder;    // the path up to its last "/", without it
  std::string_view fileName;  // the path after its last "/"
};
DatabaseLineFields splitDatabaseLine(std::string_view line);

// The text of a results cell: column 0 the title, 1 the artist (both from the file
// name), 2 the disc, 3 the folder; empty for other columns.
std::string databaseCellText(std::string_view line, int column);

// The results' comparison: column key % 8 of both lines compared as the file list
// compares texts; reversed when the key is 8 or more.
int compareDatabaseLines(std::string_view first, std::string_view second, int key);

// The entry a dragged result hands to a deck or the playlist: the line's path, the
// title and artist of the file's tags when the file is at hand, else of its file
// name; tempo 0, status 0 (no cache, no history). The results list itself shows
// the file names' titles: the database holds no tags, and its discs are mostly
// not in the drive.
TrackEntryPtr databaseLineEntry(std::string_view line);

// The music database file held in memory for the search: the file's bytes with
// every CR and LF turned into a zero byte. Read once; the results point into it.
class DatabaseText {
 public:
  // Reads the file at `path` (normally "mp3DataBase.txt" of the current directory).
  // False, with no text, when it cannot be read.
  bool load(const std::string& path);
  bool loaded() const { return loaded_; }
  // The number of CR bytes in the file: the expected size of a full result.
  int lineCount() const { return lineCount_; }
  // The lines that MaskMatch accepts for `upperMask`, as views into the text, in
  // the reverse of their file order. An empty mask gives every line; the empty line
  // before a line break at the very start is tested too.
  std::vector<std::string_view> search(std::string_view upperMask) const;
  void release();

 private:
  LargeVector<char> text_;  // in large pages: tens of megabytes read at start-up
  int lineCount_ = 0;
  bool loaded_ = false;
};

}  // namespace mixotron
