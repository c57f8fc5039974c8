#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mixotron::soak {

// What a playlist entry of the soak really is. The damaged kinds stand for what a
// DJ's folders hold besides music: files cut short, files with the wrong name,
// files that went away.
enum class EntryKind {
  Track,         // a good MP3
  TruncatedMp3,  // the first part of a good MP3, its header still claiming it all
  HeaderOnly,    // the first few hundred bytes of an MP3
  TextFile,      // text named .mp3
  RandomBytes,   // noise named .mp3
  EmptyFile,     // zero bytes
  MissingPath,   // a path to nothing
  WaveFile,      // a valid WAV named .mp3
};
inline constexpr int kEntryKindCount = 8;

std::string_view kindName(EntryKind kind);
bool isDamaged(EntryKind kind);

struct SoakEntry {
  std::string path;
  EntryKind kind = EntryKind::Track;
  std::string source;  // the fixture it was made from; empty when none
};

// Fills `folder` with `count` entries under distinct names, every `damagedEvery`th
// of them damaged (cycling through the damaged kinds), the good ones copies of the
// fixtures in `fixtures`. Returns them in playlist order; empty with `error` set
// when the folder could not be filled.
std::vector<SoakEntry> buildSoakFolder(const std::filesystem::path& fixtures,
                                       const std::filesystem::path& folder, size_t count,
                                       size_t damagedEvery, std::string& error);

}  // namespace mixotron::soak
