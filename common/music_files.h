#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace mixotron {

// The one list of file name extensions that make a file a track, for every place a
// track goes: the file list, playlist entries, the database maker's scan, the
// search's titles. All of them open through the decoder (MP3 on libmpg123, the rest
// on FFmpeg), so a file listed here can be loaded onto a deck; a file that merely
// carries the name and holds something else is refused by the deck as before.
// Lower case, with the dot; a name matches in any letter case.
inline constexpr std::array<std::string_view, 14> kMusicFileExtensions = {
    ".mp3", ".flac", ".ogg", ".oga",  ".opus", ".wav", ".wave",
    ".w64", ".aif",  ".aiff", ".aifc", ".m4a", ".mp4", ".aac",
};

// The playlist files the browser lists and reads.
inline constexpr std::array<std::string_view, 2> kPlaylistFileExtensions = {".m3u", ".pls"};

// The length of the music extension that ends `name` (".FLAC" gives 5), 0 when it
// ends with none. Only ASCII letters are folded, so a name in any encoding is safe.
size_t musicExtensionLength(std::string_view name);

// True for "x.mp3", "Song.FLAC", "a.m4a": a name a track may have.
bool isMusicFileName(std::string_view name);

// True for "set.m3u", "Radio.PLS".
bool isPlaylistFileName(std::string_view name);

}  // namespace mixotron
