#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mixotron {

struct TrackTags;

// `TrackEntry::status` values below zero; zero means "no cache record", and a
// positive value is the date stamp of the track's cache record.
constexpr int32_t TRACK_PLAYLIST = -2;  // the entry is a playlist file (.m3u, .pls)
constexpr int32_t TRACK_PLAYED = -1;    // the track is in the history list

// The 16x16 track icons of the file list and the playlist, in the order of their
// strip bitmap.
enum TrackIcon : int {
  ICON_KNOWN = 0,     // a CD: the cache knows the track
  ICON_NEW = 1,       // a CD with a question mark: never stored
  ICON_PLAYED = 2,    // a red prohibition sign: already in the history
  ICON_PLAYLIST = 3,  // a document with a CD: a playlist file
};

// One track, or one playlist file, as the browser lists it and a deck keeps it.
// Whoever holds the owning pointer of an entry owns it: a list item, a drag, or the
// copy the application keeps of the entry on each deck. Handing an entry on to a
// deck or to another list is done by copy.
struct TrackEntry {
  std::string artist;  // empty when the name has none
  std::string title;   // for a playlist file, its display name
  std::string path;    // full path of the MP3 or playlist file
  float bpm = 0.0f;    // from the track info cache; 0 when unknown
  int32_t status = 0;  // TRACK_PLAYLIST, TRACK_PLAYED, 0 or the cache date stamp
};

using TrackEntryPtr = std::unique_ptr<TrackEntry>;
// What a drag carries: the entries it owns until the drop takes them.
using TrackEntryList = std::vector<TrackEntryPtr>;

// A deep copy that shares nothing with `entry`.
TrackEntryPtr cloneTrackEntry(const TrackEntry& entry);
// Releases an entry held by a raw owning pointer (list item data); null is fine.
void freeTrackEntry(TrackEntry* entry);

struct TrackName {
  std::string title;
  std::string artist;
};

// The mixer's rule from a file name (without its folders) or a display name to a
// title and an artist: "Artist - Title.mp3", "(Artist) Title", underscores as
// spaces; a music extension (".mp3", ".flac", ...: common/music_files.h) goes.
TrackName parseTrackName(std::string_view name);

// The title and artist a track file shows: each from the file's own tag when it
// has one, else from parseTrackName of its name. So a file tagged with a title only
// keeps the artist its name gives ("Artist - 01.flac" titled "Song" shows Song by
// Artist).
TrackName trackNameOf(std::string_view name, const TrackTags& tags);

// The tempo a list shows for a track: the one measured by the mixer (its cache
// record) when there is one, else the file's tempo tag; 0 when neither.
inline float shownTempo(float measured, float tagged) {
  return measured != 0.0f ? measured : tagged;
}

// Whether two entries name the same track for the history: the same title and the
// same artist, letter case included.
bool sameTrackName(const TrackEntry& a, const TrackEntry& b);

// The icon of a new list item. An entry already in the history is marked
// TRACK_PLAYED on the way, as the lists expect.
TrackIcon chooseTrackIcon(TrackEntry& entry, bool inHistory);

// A number with one decimal as "%.1f" writes it in the C locale: 127.96 gives
// "128.0", whatever decimal sign the desktop's locale uses. The lists and the deck
// panel show every tempo and percentage this way.
std::string oneDecimalText(double value);

// The text of a track list cell: column 0 the title, 1 the artist, 2 the tempo with
// one decimal. Copies it into `buffer` of `size` bytes, cut to fit and always
// terminated, and returns true; returns false and leaves the buffer alone when the
// cell has nothing to show (an unknown tempo, or another column).
bool trackCellText(const TrackEntry& entry, int column, char* buffer, size_t size);

}  // namespace mixotron
