/*
 * Decides whether a file name ends with one of the listed music or playlist extensions. Only ASCII
 * letters are folded, so other bytes must match exactly. Each list is tried in order, and the
 * first extension that ends the name gives the result.
 */
#include "common/music_files.h"

#include <algorithm>

namespace mixotron {

namespace {

char lowerCaseLetter(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + ('a' - 'A')) : byte;
}

// The suffix must already be lower case; only the text's letters are folded. For example,
// "Song.FLAC" has the tail ".FLAC", which folds to ".flac" and matches.
bool endsWithIgnoringCase(std::string_view text, std::string_view lowerSuffix) {
  if (text.size() < lowerSuffix.size()) return false;
  const std::string_view tail = text.substr(text.size() - lowerSuffix.size());
  return std::equal(tail.begin(), tail.end(), lowerSuffix.begin(),
                    [](char c, char wanted) { return lowerCaseLetter(c) == wanted; });
}

template <size_t N>
size_t matchingSuffixLength(std::string_view name,
                            const std::array<std::string_view, N>& extensions) {
  for (std::string_view extension : extensions) {
    // No extension in either list ends another, so the order never changes which extension
    // matches.
    if (endsWithIgnoringCase(name, extension)) return extension.size();
  }
  return 0;
}

}  // namespace

size_t musicExtensionLength(std::string_view name) {
  return matchingSuffixLength(name, kMusicFileExtensions);
}

bool isMusicFileName(std::string_view name) { return musicExtensionLength(name) > 0; }

bool isPlaylistFileName(std::string_view name) {
  return matchingSuffixLength(name, kPlaylistFileExtensions) > 0;
}

}  // namespace mixotron
