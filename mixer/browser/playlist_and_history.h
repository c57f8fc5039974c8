#pragma once

#include "mixer/browser/track_entry.h"
#include "mixer/browser/track_list.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace mixotron {

class TrackInfoCache;

// What the playlist and the history need of the decks; the application supplies it.
class DeckSlots {
 public:
  virtual ~DeckSlots() = default;
  virtual int activeDeck() const = 0;
  // No track on the deck (its position is -1).
  virtual bool deckEmpty(int deck) const = 0;
  // Loads a copy of `entry` onto the deck (the caller keeps the entry).
  virtual void loadTrack(int deck, const TrackEntry& entry) = 0;
  // The same for the playlist's next entry (or a track of it when it is a playlist
  // file), which the automatic mix takes: a deck fed this way is fed again when the
  // entry cannot be opened, unlike one the DJ loaded.
  virtual void loadFromPlaylist(int deck, const TrackEntry& entry) { loadTrack(deck, entry); }
  // The copy of the entry last loaded onto the deck; null when none.
  virtual const TrackEntry* deckEntry(int deck) const = 0;
};

enum class BrowserList { Files, Playlist, History };

// The playlist (the queue the automatic mix plays from; its first entry plays
// next) and the history (the tracks that stayed 40 seconds on a deck), with every
// rule of theirs, over the file list, playlist and history lists. The widgets show
// the lists and pass on what the DJ does.
class PlaylistAndHistory {
 public:
  // `autoMix` is the "Auto Mix" flag the deck engine reads too.
  PlaylistAndHistory(TrackList& fileList, TrackList& playlist, TrackList& history,
                     const TrackInfoCache* cache, DeckSlots& decks, std::atomic<bool>& autoMix);

  // The tracks of a playlist file, in file order, each with its title, artist and
  // tempo from its tags (else from its name) and its measured tempo and date from
  // the cache when the file exists, and marked played when the history holds it.
  // Empty when the file cannot be read. A path naming a playlist file becomes an
  // ordinary track entry.
  std::vector<TrackEntryPtr> readPlaylistFile(const std::string& path) const;
  // Inserts at `index` (-1: at the end) with the icon of a new item; the playlist
  // takes the entry over.
  void insertPlaylistEntry(long index, TrackEntryPtr entry);
  // Takes the first playlist entry onto `deck` (a playlist file is spread out);
  // false when Auto Mix is off or there is nothing to take.
  bool loadNextFromPlaylist(int deck);
  // Puts entries that a drag took out of the playlist and nobody used back where
  // they were: `rows` are the rows they held (ascending), `entries` the dragged
  // entries in the same order, null where the drop used one. Entries beyond the
  // rows are left alone.
  void returnToPlaylist(const std::vector<size_t>& rows, TrackEntryList& entries);
  // Appends a copy of the deck's entry to the history and marks it played.
  void addToHistory(int deck);
  // A double click on `list`'s focused item (negative: none).
  void doubleClick(BrowserList list, long focusedIndex);
  // "Auto Mix" was clicked and is now `checked`.
  void toggleAutoMix(bool checked);
  // Button 140: the random order of the runtime generator.
  void shufflePlaylist();
  // Button 141: drops every playlist entry the history holds.
  void removePlayedFromPlaylist();
  // The Delete key on the playlist or the history: removes the selected rows.
  void deleteSelection(BrowserList list, const std::vector<size_t>& selectedRows);
  // Button 142 after the dialog: writes the whole playlist (playlist files spread
  // out) to `path` as M3U and leaves one playlist-file entry for it at the top.
  // False, with the playlist untouched, when the file could not be written.
  bool savePlaylist(const std::string& path);
  // Button 143 after the dialog: appends a playlist-file entry for `path`.
  void appendPlaylistFile(const std::string& path);

  bool isInHistory(const std::string& title, const std::string& artist) const;
  // Gives the matching tracks of the file list and the playlist the played icon,
  // or the known one; their status stays as it is.
  void markPlayed(const std::string& title, const std::string& artist, bool played);

  // A playlist-file entry for `path`: its file name as title, empty artist.
  static TrackEntryPtr playlistFileEntry(const std::string& path);

 private:
  TrackList& files_;
  TrackList& playlist_;
  TrackList& history_;
  const TrackInfoCache* cache_;
  DeckSlots& decks_;
  std::atomic<bool>& autoMix_;
};

}  // namespace mixotron
