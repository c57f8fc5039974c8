#pragma once

#include <string>
#include <string_view>

// What the database maker (which writes the music database) and the mixer (which
// searches it) must agree on about one line of the file.
namespace mixotron {

// The music database's file name. Each program looks for it in its current
// directory, so the two share a database when they are started from one folder.
inline constexpr std::string_view kMusicDatabaseFileName = "mp3DataBase.txt";

// A line is "<disc name>=<file path>". The disc name is what the user called the
// scanned disc; it may itself contain "=", so everything after the first "=" is
// taken as the path: that is how a user reads it and the mixer opens it.
struct DiscAndPath {
  std::string_view disc;  // empty when the line has no "="
  std::string_view path;  // the whole line when it has no "="
};
DiscAndPath splitDiscAndPath(std::string_view line);

// True when `text` holds a CR, an LF or a NUL byte: a line of the database cannot
// hold it, as those bytes end the line (and NUL the text) for every reader.
bool holdsLineBreak(std::string_view text);

// The form of a search mask that MaskMatch expects: the letters a..z turned into
// A..Z, every other byte (accented letters too) left as typed.
std::string upperCaseMask(std::string_view typedMask);

// True when `upperMask` (already passed through upperCaseMask) occurs anywhere in
// `entry`, disc name and folders included. The entry's letters a..z are read as
// A..Z; every other byte, accented letters included, must match exactly. An empty
// mask matches every entry. A mask still holding a..z matches nothing.
//
// The mixer runs this over every line of the database for each search, so it
// finds the places where the mask's first two bytes could stand with a block-wise
// scan and compares the whole mask only there; the answers are those of trying
// every position in turn.
bool MaskMatch(std::string_view entry, std::string_view upperMask);

}  // namespace mixotron
