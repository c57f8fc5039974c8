#include "mixer/browser/folder_listing.h"

#include "mixer/deck/track_info_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

namespace mixotron {

namespace {

constexpr int64_t kPlaylistSize = -1;

bool endsWithIgnoringCase(std::string_view text, std::string_view lowerSuffix) {
  if (text.size() < lowerSuffix.size()) return false;
  std::string_view tail = text.substr(text.size() - lowerSuffix.size());
  return std::equal(tail.begin(), tail.end(), lowerSuffix.begin(), [](char c, char wanted) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return c == wanted;
  });
}

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::optional<std::string> readLinkText(const std::string& linkPath) {
  std::string text(256, '\0');
  while (true) {
    ssize_t length = ::readlink(linkPath.c_str(), text.data(), text.size());
    if (length < 0) return std::nullopt;
    if (static_cast<size_t>(length) < text.size()) {
      text.resize(static_cast<size_t>(length));
      return text;
    }
    if (text.size() >= (size_t{1} << 20)) return std::nullopt;
    text.resize(text.size() * 2);
  }
}

// Where a symbolic link leads: the final target when it exists, so that a chain of
// links ends at the file itself; else what the link says, read against the link's
// own folder. Nullopt when the link cannot be read at all.
std::optional<std::string> linkTarget(const std::string& linkPath) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(linkPath.c_str(), nullptr),
                                                      std::free);
  if (resolved) return std::string(resolved.get());
  auto text = readLinkText(linkPath);
  if (!text || text->empty()) return std::nullopt;
  if (text->front() == '/') return text;
  std::string folder = folderOf(linkPath);
  return folder == "/" ? "/" + *text : folder + "/" + *text;
}

// The file's size when it is a regular file (through links), 0 when it does not
// exist; nullopt for a folder, a device, a pipe or a socket, which the decoder
// could never read (a pipe would even hold it up).
std::optional<int64_t> sizeOfRegularFile(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return int64_t{0};
  if (!S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<int64_t>(status.st_size);
}

// The listed file for one child of the folder, or nullopt when the list leaves it
// out. A symbolic link stands for its target: the target's path and size, and the
// target's name decides whether it is a track or a playlist file.
std::optional<ListedFile> listedFileOf(const ShellFileChild& child) {
  std::string path = child.path;
  if (child.symbolicLink) {
    auto target = linkTarget(child.path);
    if (!target) return std::nullopt;
    path = std::move(*target);
  } else {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  }
  auto size = sizeOfRegularFile(path);
  if (!size) return std::nullopt;

  if (endsWithIgnoringCase(path, ".mp3")) return ListedFile{child.displayName, path, *size};
  if (endsWithIgnoringCase(path, ".pls") || endsWithIgnoringCase(path, ".m3u")) {
    return ListedFile{child.displayName, path, kPlaylistSize};
  }
  return std::nullopt;
}

}  // namespace

std::vector<ListedFile> listFolderFiles(const ShellNamespace& shell,
                                        const ItemIdList& folderAbsolute) {
  std::vector<ListedFile> files;
  for (const ShellFileChild& child : shell.nonFolders(folderAbsolute)) {
    if (auto file = listedFileOf(child)) files.push_back(std::move(*file));
  }
  return files;
}

FileListItem makeFileEntry(const ListedFile& file, const TrackInfoCache* cache,
                           const InHistory& inHistory) {
  auto entry = std::make_unique<TrackEntry>();
  entry->path = file.path;
  if (file.size < 0) {
    entry->status = TRACK_PLAYLIST;
    entry->title = file.displayName;
  } else {
    TrackName name = parseTrackName(file.displayName);
    entry->title = std::move(name.title);
    entry->artist = std::move(name.artist);
    if (cache != nullptr) {
      TrackInfo record = cache->lookup(file.path, static_cast<uint32_t>(file.size));
      entry->bpm = record.bpm;
      // A damaged cache file's negative date would read as "played" or "playlist
      // file"; such a track is simply one the cache does not date.
      entry->status = std::max(record.dateStamp, 0);
    }
  }
  const bool played = entry->status != TRACK_PLAYLIST && inHistory &&
                      inHistory(entry->title, entry->artist);
  const TrackIcon icon = chooseTrackIcon(*entry, played);
  return FileListItem{std::move(entry), icon};
}

}  // namespace mixotron
