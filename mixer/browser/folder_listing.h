#pragma once

#include "common/track_tags.h"
#include "mixer/browser/track_entry.h"
#include "mixer/browser/track_list.h"
#include "platform/shell_namespace.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mixotron {

class TrackInfoCache;

// One file the file list shows.
struct ListedFile {
  std::string displayName;  // what the folder shows (for a link, the link's name)
  std::string path;         // the MP3 or playlist file (for a link, its target)
  int64_t size = 0;         // the file's size in bytes; -1 for a playlist file
};

// The files of a folder that the file list shows, in the folder's order: music
// files (common/music_files.h) and playlist files (.m3u, .pls), judged by the path after a symbolic link is
// resolved to its target; a link to a folder or to another kind of file is left
// out. Empty when the folder cannot be read.
std::vector<ListedFile> listFolderFiles(const ShellNamespace& shell,
                                        const ItemIdList& folderAbsolute);

// Whether a title and an artist are in the history (byte for byte).
using InHistory = std::function<bool(const std::string& title, const std::string& artist)>;

struct FileListItem {
  TrackEntryPtr entry;
  int icon = ICON_NEW;
};

// The tags of a listed track file (readTrackTags of its path); none for a playlist
// file.
TrackTags tagsOfListedFile(const ListedFile& file);

// The entry and icon of one listed file: a playlist file by its display name; a
// track with its title and artist from its tags, else from its display name
// (trackNameOf), and its date from the track info cache (looked up by name and
// size, low 32 bits; `cache` may be null), its tempo the cache's measured one, else
// its tempo tag; marked played when the history holds it.
FileListItem makeFileEntry(const ListedFile& file, const TrackInfoCache* cache,
                           const InHistory& inHistory, const TrackTags& tags = {});

// Whether a refill opens every track file for its tags.
enum class TagReading { On, Off };

// A track a refill listed, and its entry in the list (owned by the list).
struct ListedTrack {
  ListedFile file;
  TrackEntry* entry = nullptr;
};

// Empties `list` and fills it with the files of a folder as a refill shows them:
// each file's entry and icon (makeFileEntry, with the file's tags unless
// `tagReading` is Off), placed as if each were inserted at the top in the folder's
// order, then sorted newest cache date first (playlist files last). Returns the
// tracks listed (not the playlist files), for a reading of their tags later.
std::vector<ListedTrack> refillFileList(TrackList& list, const ShellNamespace& shell,
                                       const ItemIdList& folderAbsolute,
                                       const TrackInfoCache* cache, const InHistory& inHistory,
                                       TagReading tagReading = TagReading::On);

}  // namespace mixotron
