#pragma once

#include <string>
#include <string_view>

namespace mixotron::cratefiler {

// What the database maker's table shows of one entry.
struct EntryFields {
  std::string title;
  std::string artist;
  std::string disc;    // the text before the first "="
  std::string folder;  // ends with "/", or is empty when the path has no "/"
};

// Derives the display fields from a database entry "<disc>=<path>" and the file's
// name alone (no tag is read: the disc is mostly not in the drive), in this order:
// a final music extension (".mp3", ".flac", ...) in any case goes; the
// disc is cut off at the first "="; the folder at the last "/"; in the name left
// "_" reads as a space and blanks and control characters are trimmed. Then
// "(Artist) Title" or "(Artist) - Title", else "Artist - Title" (at the first
// "-"), else the whole name is the title.
EntryFields SplitEntry(std::string_view entry);

}  // namespace mixotron::cratefiler
