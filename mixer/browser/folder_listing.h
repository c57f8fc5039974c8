#pragma once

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

// The files of a folder that the file list shows, in the folder's order: MP3 files
// and playlist files (.m3u, .pls), judged by the path after a symbolic link is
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

// The entry and icon of one listed file: a playlist file by its display name; a
// track with its title and artist from its display name and its tempo and date
// from the track info cache (looked up by name and size, low 32 bits; `cache` may be
// null), marked played when the history holds it.
FileListItem makeFileEntry(const ListedFile& file, const TrackInfoCache* cache,
                           const InHistory& inHistory);

// Empties `list` and fills it with the files of a folder as a refill shows them:
// each file's entry and icon (makeFileEntry), placed as if each were inserted at the
// top in the folder's order, then sorted newest cache date first (playlist files
// last).
void refillFileList(TrackList& list, const ShellNamespace& shell, const ItemIdList& folderAbsolute,
                    const TrackInfoCache* cache, const InHistory& inHistory);

}  // namespace mixotron
