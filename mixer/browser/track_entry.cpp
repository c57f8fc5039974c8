/*
 * Turns file names, tags and cache data into what the browser lists show. parseTrackName splits a
 * name into an artist and a title, and trackNameOf lets the file's tags override either half.
 * chooseTrackIcon picks an item's icon and may mark the entry as played on the way. trackCellText
 * renders one cell into a caller's fixed buffer. The trimming helpers treat only the space
 * character as blank, not tabs.
 */
#include "mixer/browser/track_entry.h"

#include "common/music_files.h"
#include "common/track_tags.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>

namespace mixotron {

namespace {

// An all-space or empty text gives an empty view, so callers never get npos back.
std::string_view skipLeadingSpaces(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view dropTrailingSpaces(std::string_view text) {
  size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// Writes at most size - 1 bytes plus a terminator: "Hello" into 4 bytes gives "Hel". A zero size
// writes nothing at all.
void copyCut(std::string_view text, char* buffer, size_t size) {
  if (size == 0) return;
  size_t length = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

}  // namespace

TrackEntryPtr cloneTrackEntry(const TrackEntry& entry) {
  return std::make_unique<TrackEntry>(entry);
}

void freeTrackEntry(TrackEntry* entry) { delete entry; }

TrackName parseTrackName(std::string_view name) {
  std::string copy(name);
  std::replace(copy.begin(), copy.end(), '_', ' ');
  // Underscores become spaces before the trim, so "_Artist_-_Song.mp3" is read as "Artist -
  // Song.mp3".
  std::string_view text = skipLeadingSpaces(copy);
  // The extension goes only when something is left of the name: a file called
  // ".mp3" keeps it as its title.
  const size_t extension = musicExtensionLength(text);
  if (extension > 0 && text.size() > extension) text.remove_suffix(extension);

  TrackName result;
  // Without a closing parenthesis, everything after "(" becomes the artist and the title stays
  // empty.
  if (!text.empty() && text.front() == '(') {
    std::string_view inside = skipLeadingSpaces(text.substr(1));
    size_t close = inside.find(')');
    result.artist = std::string(dropTrailingSpaces(inside.substr(0, close)));
    if (close != std::string_view::npos) {
      result.title = std::string(skipLeadingSpaces(inside.substr(close + 1)));
    }
    return result;
  }
  // Only the first dash splits: "A - B - C" gives the artist "A" and the title "B - C".
  size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    result.artist = std::string(dropTrailingSpaces(text.substr(0, dash)));
    result.title = std::string(skipLeadingSpaces(text.substr(dash + 1)));
    return result;
  }
  // With no dash and no parenthesis, the artist stays empty and any spaces before the extension
  // stay in the title.
  result.title = std::string(text);
  return result;
}

TrackName trackNameOf(std::string_view name, const TrackTags& tags) {
  TrackName result = parseTrackName(name);
  if (!tags.title.empty()) result.title = tags.title;
  if (!tags.artist.empty()) result.artist = tags.artist;
  return result;
}

bool sameTrackName(const TrackEntry& a, const TrackEntry& b) {
  return a.title == b.title && a.artist == b.artist;
}

TrackIcon chooseTrackIcon(TrackEntry& entry, bool inHistory) {
  // A playlist entry keeps its status, so the history check only ever marks tracks.
  if (entry.status == TRACK_PLAYLIST) return ICON_PLAYLIST;
  if (inHistory) {
    entry.status = TRACK_PLAYED;
    return ICON_PLAYED;
  }
  return entry.status == 0 ? ICON_NEW : ICON_KNOWN;
}

// printf would follow the process locale, which the desktop sets (a decimal comma
// under de_DE or fr_FR); to_chars always writes the C locale's form.
std::string oneDecimalText(double value) {
  char text[400];  // room for any double in fixed notation
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
  if (written.ec != std::errc()) return {};
  return std::string(text, written.ptr);
}

bool trackCellText(const TrackEntry& entry, int column, char* buffer, size_t size) {
  switch (column) {
    case 0:
      copyCut(entry.title, buffer, size);
      return true;
    case 1:
      copyCut(entry.artist, buffer, size);
      return true;
    case 2: {
      // Zero means "unknown", so the cell shows nothing rather than "0.0".
      if (entry.bpm == 0.0f) return false;
      const std::string text = oneDecimalText(static_cast<double>(entry.bpm));
      copyCut(text, buffer, size);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace mixotron
