/*
 * Applies the playlist and history rules to three shared TrackLists and feeds the decks through
 * DeckSlots. An entry is either a track or a playlist-file entry (status TRACK_PLAYLIST).
 * readPlaylistFile spreads a playlist-file entry into tracks when it is loaded, double-clicked or
 * saved. A track counts as played when the history holds an exact title and artist match; the path
 * is never compared. insertPlaylistEntry uses that match to pick the icon, and markPlayed pushes
 * changes to the file list and the playlist. loadNextFromPlaylist acts only while the shared Auto
 * Mix flag is set, and then always consumes row 0.
 */
#include "mixer/browser/playlist_and_history.h"

#include "common/track_tags.h"
#include "mixer/browser/playlist_file.h"
#include "mixer/browser/runtime_random.h"
#include "mixer/deck/track_info_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>

namespace mixotron {

namespace {

// The text after the last slash, or the whole path when it has none; "music/" gives an empty name.
std::string_view fileNameOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Maps 0 to 1 and every other number, not only 1, to 0.
int otherDeck(int deck) { return deck == 0 ? 1 : 0; }

// The status field alone marks a playlist-file entry; playlistFileEntry sets it.
bool isPlaylistFile(const TrackEntry& entry) { return entry.status == TRACK_PLAYLIST; }

// The icon of a history entry is never shown; the one it gets is only a value.
constexpr int kHistoryIcon = ICON_KNOWN;

}  // namespace

// Only references are kept, so the lists, decks and flag must outlive this object; a null cache
// means readPlaylistFile skips the cache lookup.
PlaylistAndHistory::PlaylistAndHistory(TrackList& fileList, TrackList& playlist, TrackList& history,
                                       const TrackInfoCache* cache, DeckSlots& decks,
                                       std::atomic<bool>& autoMix)
    : files_(fileList),
      playlist_(playlist),
      history_(history),
      cache_(cache),
      decks_(decks),
      autoMix_(autoMix) {}

std::vector<TrackEntryPtr> PlaylistAndHistory::readPlaylistFile(const std::string& path) const {
  std::vector<TrackEntryPtr> entries;
  const std::optional<std::vector<std::string>> paths = readPlaylistPaths(path);
  if (!paths) return entries;
  entries.reserve(paths->size());
  for (const std::string& trackPath : *paths) {
    auto entry = std::make_unique<TrackEntry>();
    entry->path = trackPath;
    struct stat found {};
    const bool atHand = ::stat(trackPath.c_str(), &found) == 0 && S_ISREG(found.st_mode);
    // The tags of a file at hand: a path in a playlist that is missing, or names a
    // folder, shows by its name alone.
    const TrackTags tags = atHand ? readTrackTags(trackPath) : TrackTags{};
    TrackName name = trackNameOf(fileNameOf(trackPath), tags);
    entry->title = std::move(name.title);
    entry->artist = std::move(name.artist);
    entry->bpm = tags.bpm;
    // The cache is keyed by path and size, with the size cut to 32 bits. Its tempo goes through
    // shownTempo together with the tag tempo, and its date stamp becomes the status. A file not at
    // hand keeps the status a new TrackEntry starts with.
    if (cache_ && atHand) {
      const TrackInfo record = cache_->lookup(trackPath, static_cast<uint32_t>(found.st_size));
      entry->bpm = shownTempo(record.bpm, tags.bpm);
      entry->status = record.dateStamp;
    }
    // This check comes last, so a history match replaces the cached date stamp with TRACK_PLAYED.
    if (isInHistory(entry->title, entry->artist)) entry->status = TRACK_PLAYED;
    entries.push_back(std::move(entry));
  }
  return entries;
}

void PlaylistAndHistory::insertPlaylistEntry(long index, TrackEntryPtr entry) {
  // A null entry is dropped and the playlist is left untouched.
  if (!entry) return;
  // A playlist-file entry never counts as played, even when a history track shares its file-name
  // title.
  const bool played = !isPlaylistFile(*entry) && isInHistory(entry->title, entry->artist);
  const TrackIcon icon = chooseTrackIcon(*entry, played);
  playlist_.insert(index, std::move(entry), icon);
}

bool PlaylistAndHistory::loadNextFromPlaylist(int deck) {
  if (!autoMix_.load() || playlist_.empty()) return false;
  const TrackEntry& first = playlist_.entry(0);
  // Example: a playlist file of four tracks, with the other deck empty. Track 0 goes to `deck` and
  // track 1 to the other deck. Tracks 2 and 3 go in at rows 1 and 2, behind the file's entry, and
  // remove(0) then leaves them at rows 0 and 1. An empty or unreadable file loads nothing, yet its
  // entry is still removed and true returned.
  if (isPlaylistFile(first)) {
    std::vector<TrackEntryPtr> tracks = readPlaylistFile(first.path);
    size_t next = 0;
    if (next < tracks.size()) decks_.loadFromPlaylist(deck, *tracks[next++]);
    const int other = otherDeck(deck);
    if (next < tracks.size() && decks_.deckEmpty(other)) {
      decks_.loadFromPlaylist(other, *tracks[next++]);
    }
    // The rest follows the playlist file's own entry, which goes below.
    for (long at = 1; next < tracks.size(); ++at) insertPlaylistEntry(at, std::move(tracks[next++]));
  } else {
    // loadFromPlaylist takes a copy, so removing row 0 afterwards does not affect the deck.
    decks_.loadFromPlaylist(deck, first);
  }
  playlist_.remove(0);
  return true;
}

// Each entry goes to its old row less the used entries above it, so that what went
// back stands between the same neighbours as before.
void PlaylistAndHistory::returnToPlaylist(const std::vector<size_t>& rows,
                                          TrackEntryList& entries) {
  // Rows and entries are paired by position, and the longer of the two is cut to the shorter.
  const size_t count = std::min(rows.size(), entries.size());
  size_t usedAbove = 0;
  for (size_t i = 0; i < count; ++i) {
    if (!entries[i]) {
      ++usedAbove;
      continue;
    }
    // Example: rows {2,5,7} with entries {A, null, C}. A goes back to row 2. The null entry raises
    // usedAbove to 1, so C goes to row 6, the place of old row 7 now that old row 5's entry is
    // gone.
    insertPlaylistEntry(static_cast<long>(rows[i] - usedAbove), std::move(entries[i]));
  }
}

void PlaylistAndHistory::addToHistory(int deck) {
  const TrackEntry* onDeck = decks_.deckEntry(deck);
  if (!onDeck) return;
  // insert(-1) appends and returns the new row, which is read back so markPlayed gets the clone's
  // own title and artist.
  const size_t at = history_.insert(-1, cloneTrackEntry(*onDeck), kHistoryIcon);
  const TrackEntry& added = history_.entry(at);
  // Only the file-list and playlist icons change; the history entry keeps kHistoryIcon.
  markPlayed(added.title, added.artist, true);
}

void PlaylistAndHistory::doubleClick(BrowserList list, long focusedIndex) {
  // Any value other than Files or Playlist selects the history.
  TrackList& clicked = list == BrowserList::Files      ? files_
                       : list == BrowserList::Playlist ? playlist_
                                                       : history_;
  // A negative or past-the-end index, including the -1 of no focus, does nothing.
  if (focusedIndex < 0 || static_cast<size_t>(focusedIndex) >= clicked.size()) return;
  const size_t index = static_cast<size_t>(focusedIndex);
  const bool fromPlaylist = list == BrowserList::Playlist;
  // This is a reference into the clicked list, and every branch reads it before anything is
  // inserted into or removed from that list.
  const TrackEntry& entry = clicked.entry(index);
  const int active = decks_.activeDeck();
  const int other = otherDeck(active);

  if (isPlaylistFile(entry)) {
    std::vector<TrackEntryPtr> tracks = readPlaylistFile(entry.path);
    // Example: clicked at row 3, with two tracks. They go in at rows 3 and 4, the file's entry
    // moves to row 5 and is removed there. No deck is loaded in this case.
    if (fromPlaylist) {
      // The tracks take the place of the playlist file's entry, which moves down
      // past them and is then dropped.
      for (size_t i = 0; i < tracks.size(); ++i) {
        insertPlaylistEntry(static_cast<long>(index + i), std::move(tracks[i]));
      }
      playlist_.remove(index + tracks.size());
      return;
    }
    // From another list, the tracks fill the active deck and then the other, each only when empty.
    // The rest are appended to the playlist, so with both decks busy every track is appended.
    size_t next = 0;
    if (next < tracks.size() && decks_.deckEmpty(active)) decks_.loadTrack(active, *tracks[next++]);
    if (next < tracks.size() && decks_.deckEmpty(other)) decks_.loadTrack(other, *tracks[next++]);
    while (next < tracks.size()) insertPlaylistEntry(-1, std::move(tracks[next++]));
    return;
  }

  // A single track goes to the active deck first, then the other. With both decks busy, a track
  // from the file list or history is queued at the end as a copy, while a playlist track stays in
  // its row.
  bool used = true;
  if (decks_.deckEmpty(active)) {
    decks_.loadTrack(active, entry);
  } else if (decks_.deckEmpty(other)) {
    decks_.loadTrack(other, entry);
  } else {
    used = false;
    if (!fromPlaylist) insertPlaylistEntry(-1, cloneTrackEntry(entry));
  }
  // loadTrack has already taken its copy, so removing the row here does not affect the deck.
  if (fromPlaylist && used) playlist_.remove(index);
}

void PlaylistAndHistory::toggleAutoMix(bool checked) {
  // Stored first because loadNextFromPlaylist returns false while the flag is off.
  autoMix_.store(checked);
  if (!checked) return;
  const int active = decks_.activeDeck();
  // When that entry is a playlist file, its second track may already fill the other deck, and the
  // check below then skips it.
  if (decks_.deckEmpty(active)) loadNextFromPlaylist(active);
  const int other = otherDeck(active);
  if (decks_.deckEmpty(other)) loadNextFromPlaylist(other);
}

void PlaylistAndHistory::shufflePlaylist() {
  // Each comparison draws one number, giving -1 when it is even and 1 when it is odd, whatever the
  // two entries are. The order therefore depends only on the generator state and the number of
  // comparisons the sort makes.
  playlist_.sort([](const TrackEntry&, const TrackEntry&) {
    return runtimeRandom() % 2 == 0 ? -1 : 1;
  });
}

void PlaylistAndHistory::removePlayedFromPlaylist() {
  // Walks from the last row down, so a removal leaves the rows still to visit at their numbers.
  for (size_t index = playlist_.size(); index-- > 0;) {
    const TrackEntry& entry = playlist_.entry(index);
    // A playlist file is no track: a played track of the same name says nothing of it.
    if (!isPlaylistFile(entry) && isInHistory(entry.title, entry.artist)) playlist_.remove(index);
  }
}

void PlaylistAndHistory::deleteSelection(BrowserList list, const std::vector<size_t>& selectedRows) {
  if (list == BrowserList::Files) return;
  TrackList& rows = list == BrowserList::Playlist ? playlist_ : history_;
  std::vector<size_t> doomed;
  doomed.reserve(selectedRows.size());
  for (size_t row : selectedRows) {
    if (row < rows.size()) doomed.push_back(row);
  }
  // From the last row up, so the rows still to go keep their numbers.
  std::sort(doomed.begin(), doomed.end(), std::greater<>());
  // std::unique removes only adjacent repeats, which is why it runs after the sort.
  doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
  for (size_t row : doomed) {
    if (list == BrowserList::History) {
      // Read before remove, which ends the entry the reference points to.
      const TrackEntry& entry = rows.entry(row);
      markPlayed(entry.title, entry.artist, false);
    }
    rows.remove(row);
  }
}

bool PlaylistAndHistory::savePlaylist(const std::string& path) {
  std::vector<std::string> paths;
  for (size_t index = 0; index < playlist_.size(); ++index) {
    const TrackEntry& entry = playlist_.entry(index);
    // A playlist file is spread one level deep: its paths, already resolved against its own
    // folder, are written out. An unreadable one adds nothing, and a playlist path inside it is
    // written as it stands.
    if (!isPlaylistFile(entry)) {
      paths.push_back(entry.path);
    } else if (std::optional<std::vector<std::string>> inner = readPlaylistPaths(entry.path)) {
      paths.insert(paths.end(), std::make_move_iterator(inner->begin()),
                   std::make_move_iterator(inner->end()));
    }
  }
  // Nothing is taken out of the playlist before its file is safely on the disk: a
  // failed save must not cost the DJ the queue.
  if (!writeM3uFile(path, paths)) return false;
  // On success the whole queue becomes one playlist-file entry for the saved file, which spreads
  // back into those paths when loaded or double-clicked.
  playlist_.clear();
  insertPlaylistEntry(0, playlistFileEntry(path));
  return true;
}

void PlaylistAndHistory::appendPlaylistFile(const std::string& path) {
  insertPlaylistEntry(-1, playlistFileEntry(path));
}

// Exact, case-sensitive match on both fields, linear in the history's size; it runs once for each
// entry read or inserted.
bool PlaylistAndHistory::isInHistory(const std::string& title, const std::string& artist) const {
  for (size_t index = 0; index < history_.size(); ++index) {
    const TrackEntry& entry = history_.entry(index);
    if (entry.title == title && entry.artist == artist) return true;
  }
  return false;
}

void PlaylistAndHistory::markPlayed(const std::string& title, const std::string& artist,
                                    bool played) {
  // Unmarking gives ICON_KNOWN, not whatever icon the entry had before it was played.
  const int icon = played ? ICON_PLAYED : ICON_KNOWN;
  for (TrackList* list : {&files_, &playlist_}) {
    for (size_t index = 0; index < list->size(); ++index) {
      const TrackEntry& entry = list->entry(index);
      // Every match in both lists changes, duplicates included.
      if (!isPlaylistFile(entry) && entry.title == title && entry.artist == artist) {
        list->setIcon(index, icon);
      }
    }
  }
}

// bpm and the other fields keep what a new TrackEntry starts with.
TrackEntryPtr PlaylistAndHistory::playlistFileEntry(const std::string& path) {
  auto entry = std::make_unique<TrackEntry>();
  entry->path = path;
  entry->title = std::string(fileNameOf(path));
  entry->status = TRACK_PLAYLIST;
  return entry;
}

}  // namespace mixotron
