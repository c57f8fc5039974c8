#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mixotron {

// Playlist files: read in the M3U and PLS forms, written in the M3U form.
//
// Reading (both forms): every CR, LF and zero byte ends a line, empty lines are
// skipped and nothing is trimmed. A line that is exactly "[playlist]" (any case)
// switches to the PLS rules for the lines after it. Before it (M3U), a line starting
// with "#" is a comment (#EXTM3U, #EXTINF) and every other line is a path. Under the
// PLS rules only the values of the FileN= keys are paths; Title, Length, Version and
// NumberOfEntries lines are passed over and the reading goes on to the end. A
// relative path is taken relative to the playlist file's folder. A local file URL
// ("file:///...", "file://localhost/...", "file:/...") names the file of its path
// with the %XX escapes decoded. A UTF-8 byte-order mark at the start is passed over.

// The paths of a playlist held in `bytes`, in file order; `folder` is the folder of
// the playlist file, against which relative paths are resolved.
std::vector<std::string> parsePlaylistText(std::string_view bytes, std::string_view folder);

// The paths of the playlist file at `path`; nullopt when it cannot be read.
std::optional<std::vector<std::string>> readPlaylistPaths(const std::string& path);

// The M3U text of `paths`: each path followed by one LF, nothing else.
std::string m3uText(const std::vector<std::string>& paths);

// Writes the M3U file whole or not at all (a temporary file renamed over the old
// one): a full disk or a crash never leaves a half-written playlist.
bool writeM3uFile(const std::string& path, const std::vector<std::string>& paths);

}  // namespace mixotron
