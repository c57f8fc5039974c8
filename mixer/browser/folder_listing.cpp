#include "mixer/browser/folder_listing.h"

#include "common/music_files.h"
#include "mixer/browser/track_order.h"
#include "mixer/deck/track_info_cache.h"

#include <fcntl.h>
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

// The status of a plain file (not followed if a link) of the listed folder: by its
// name inside the open folder when there is one, which spares the kernel walking
// the folder's whole path again for every file.
bool statInFolder(int folderFd, const std::string& path, struct stat& status) {
  if (folderFd >= 0) {
    const size_t slash = path.rfind('/');
    const char* name = path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    return ::fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
  }
  return ::lstat(path.c_str(), &status) == 0;
}

// The folder, open for the stat calls of its files; closed when it goes.
class OpenFolder {
 public:
  explicit OpenFolder(const std::optional<std::string>& path)
      : fd_(path ? ::open(path->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1) {}
  ~OpenFolder() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

enum class ListedKind { Track, Playlist, Neither };

ListedKind kindByName(std::string_view path) {
  if (isMusicFileName(path)) return ListedKind::Track;
  if (isPlaylistFileName(path)) return ListedKind::Playlist;
  return ListedKind::Neither;
}

// The listed file for one child of the folder, or nullopt when the list leaves it
// out. A symbolic link stands for its target: the target's path and size, and the
// target's name decides whether it is a track or a playlist file. A plain file is
// judged by its name before anything is asked of the disk, and then asked once:
// a folder of ten thousand tracks costs ten thousand lstat calls, no more.
std::optional<ListedFile> listedFileOf(ShellFileChild& child, int folderFd) {
  std::string path = std::move(child.path);
  std::optional<int64_t> size;
  ListedKind kind = ListedKind::Neither;
  if (child.symbolicLink) {
    auto target = linkTarget(path);
    if (!target) return std::nullopt;
    path = std::move(*target);
    kind = kindByName(path);
    if (kind == ListedKind::Neither) return std::nullopt;
    size = sizeOfRegularFile(path);
  } else {
    kind = kindByName(path);
    if (kind == ListedKind::Neither) return std::nullopt;
    struct stat status {};
    if (!statInFolder(folderFd, path, status) || !S_ISREG(status.st_mode)) return std::nullopt;
    size = static_cast<int64_t>(status.st_size);
  }
  if (!size) return std::nullopt;
  return ListedFile{std::move(child.displayName), std::move(path),
                    kind == ListedKind::Track ? *size : kPlaylistSize};
}

}  // namespace

std::vector<ListedFile> listFolderFiles(const ShellNamespace& shell,
                                        const ItemIdList& folderAbsolute) {
  std::vector<ListedFile> files;
  std::vector<ShellFileChild> children = shell.nonFolders(folderAbsolute);
  if (children.empty()) return files;
  const OpenFolder folder(shell.pathOf(folderAbsolute));
  files.reserve(children.size());
  for (ShellFileChild& child : children) {
    if (auto file = listedFileOf(child, folder.fd())) files.push_back(std::move(*file));
  }
  return files;
}

TrackTags tagsOfListedFile(const ListedFile& file) {
  return file.size < 0 ? TrackTags{} : readTrackTags(file.path);
}

FileListItem makeFileEntry(const ListedFile& file, const TrackInfoCache* cache,
                           const InHistory& inHistory, const TrackTags& tags) {
  auto entry = std::make_unique<TrackEntry>();
  entry->path = file.path;
  if (file.size < 0) {
    entry->status = TRACK_PLAYLIST;
    entry->title = file.displayName;
  } else {
    TrackName name = trackNameOf(file.displayName, tags);
    entry->title = std::move(name.title);
    entry->artist = std::move(name.artist);
    entry->bpm = tags.bpm;
    if (cache != nullptr) {
      TrackInfo record = cache->lookup(file.path, static_cast<uint32_t>(file.size));
      entry->bpm = shownTempo(record.bpm, tags.bpm);
      entry->status = record.dateStamp;
    }
  }
  const bool played = entry->status != TRACK_PLAYLIST && inHistory &&
                      inHistory(entry->title, entry->artist);
  const TrackIcon icon = chooseTrackIcon(*entry, played);
  return FileListItem{std::move(entry), icon};
}

std::vector<ListedTrack> refillFileList(TrackList& list, const ShellNamespace& shell,
                                       const ItemIdList& folderAbsolute,
                                       const TrackInfoCache* cache, const InHistory& inHistory,
                                       TagReading tagReading) {
  list.clear();
  std::vector<ListedFile> files = listFolderFiles(shell, folderAbsolute);
  std::vector<TrackList::NewItem> items;
  std::vector<ListedTrack> tracks;
  items.reserve(files.size());
  tracks.reserve(files.size());
  for (auto file = files.rbegin(); file != files.rend(); ++file) {
    const TrackTags tags =
        tagReading == TagReading::On ? tagsOfListedFile(*file) : TrackTags{};
    FileListItem listed = makeFileEntry(*file, cache, inHistory, tags);
    if (file->size >= 0) tracks.push_back(ListedTrack{std::move(*file), listed.entry.get()});
    items.push_back(TrackList::NewItem{std::move(listed.entry), listed.icon});
  }
  list.insertAll(0, std::move(items));
  list.sort([](const TrackEntry& a, const TrackEntry& b) {
    return compareFileEntries(a, b, kSortAfterRefill);
  });
  return tracks;
}

}  // namespace mixotron
