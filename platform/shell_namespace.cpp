#include "platform/shell_namespace.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace mixotron {

namespace {

using Components = std::vector<std::string>;

// The folders below which the system mounts removable drives and other disks.
const char* const kVolumeRoots[] = {"/media", "/run/media", "/mnt"};

bool isHiddenName(const std::string& name) { return !name.empty() && name.front() == '.'; }

// One name inside a folder: what a deeper item may hold.
bool isUsableName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// The names of an absolute path, empty for "/". With `resolveDots`, "." is dropped
// and ".." goes one name back, as a user typing a path would mean them; without it
// they make the path unusable (an item read from the settings is taken as it is).
std::optional<Components> splitAbsolute(const std::string& path, bool resolveDots) {
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  Components names;
  size_t start = 1;
  while (start <= path.size()) {
    size_t slash = std::min(path.find('/', start), path.size());
    std::string name = path.substr(start, slash - start);
    start = slash + 1;
    if (name.empty()) continue;
    if (name == "." || name == "..") {
      if (!resolveDots) return std::nullopt;
      if (name == ".." && !names.empty()) names.pop_back();
      continue;
    }
    names.push_back(std::move(name));
  }
  return names;
}

std::string joinAbsolute(const Components& names) {
  if (names.empty()) return "/";
  std::string path;
  for (const std::string& name : names) path += "/" + name;
  return path;
}

std::optional<std::string> normalizedAbsolute(const std::string& path) {
  auto names = splitAbsolute(path, true);
  if (!names) return std::nullopt;
  return joinAbsolute(*names);
}

bool startsWith(const Components& path, const Components& base) {
  return base.size() <= path.size() && std::equal(base.begin(), base.end(), path.begin());
}

std::string childPath(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// /proc/self/mounts writes a space, a tab, a newline and a backslash in a mount
// point as three octal digits after a backslash.
std::string decodeMountEscapes(const std::string& text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    auto isOctal = [&](size_t at) {
      return at < text.size() && text[at] >= '0' && text[at] <= '7';
    };
    if (text[i] == '\\' && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
      int value = (text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0');
      decoded.push_back(static_cast<char>(value & 0xFF));
      i += 3;
    } else {
      decoded.push_back(text[i]);
    }
  }
  return decoded;
}

// The second field of a mount table line: the mount point.
std::optional<std::string> mountPointField(const std::string& line) {
  const char* blanks = " \t";
  size_t deviceStart = line.find_first_not_of(blanks);
  if (deviceStart == std::string::npos) return std::nullopt;
  size_t deviceEnd = line.find_first_of(blanks, deviceStart);
  if (deviceEnd == std::string::npos) return std::nullopt;
  size_t pointStart = line.find_first_not_of(blanks, deviceEnd);
  if (pointStart == std::string::npos) return std::nullopt;
  size_t pointEnd = std::min(line.find_first_of(blanks, pointStart), line.size());
  return line.substr(pointStart, pointEnd - pointStart);
}

// A mount point strictly below one of the volume folders; the folders themselves
// are reached through "/" anyway.
bool isBelowVolumeRoot(const Components& mountPoint) {
  for (const char* root : kVolumeRoots) {
    auto rootNames = splitAbsolute(root, false);
    if (mountPoint.size() > rootNames->size() && startsWith(mountPoint, *rootNames)) return true;
  }
  return false;
}

enum class EntryKind { Folder, SymbolicLink, Other };

EntryKind kindOf(const dirent& entry, const std::string& path) {
  switch (entry.d_type) {
    case DT_DIR:
      return EntryKind::Folder;
    case DT_LNK:
      return EntryKind::SymbolicLink;
    case DT_UNKNOWN:
      break;  // some file systems do not say: ask the file itself
    default:
      return EntryKind::Other;
  }
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return EntryKind::Other;
  if (S_ISDIR(status.st_mode)) return EntryKind::Folder;
  if (S_ISLNK(status.st_mode)) return EntryKind::SymbolicLink;
  return EntryKind::Other;
}

// Calls `visit`(name, path, kind) for each entry of the folder that is not hidden,
// in the folder's order, until it answers false. Nothing when the folder cannot be
// read.
template <typename Visit>
void forEachVisibleEntry(const std::string& folder, Visit visit) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name.empty() || isHiddenName(name)) continue;
    std::string path = childPath(folder, name);
    if (!visit(name, path, kindOf(*entry, path))) return;
  }
}

bool hasRealSubfolder(const std::string& folder) {
  bool found = false;
  forEachVisibleEntry(folder, [&](const std::string&, const std::string&, EntryKind kind) {
    found = kind == EntryKind::Folder;
    return !found;
  });
  return found;
}

// A desktop location is taken as the DJ gave it, symbolic link or not; below it
// only real folders count, so the tree never walks into a link.
bool isFolder(const std::string& path, bool followLinks) {
  struct stat status {};
  int result = followLinks ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
  return result == 0 && S_ISDIR(status.st_mode);
}

// The names of an item inside its parent, from the desktop down; nullopt when
// either list is damaged.
std::optional<Components> itemComponents(const ItemIdList& parentAbsolute,
                                         const ItemIdList& relative) {
  auto parent = pidlComponents(parentAbsolute);
  auto own = pidlComponents(relative);
  if (!parent || !own) return std::nullopt;
  parent->insert(parent->end(), own->begin(), own->end());
  return parent;
}

// The path that the items name: the first an absolute path, the others one name
// each.
std::optional<std::string> pathOfComponents(const Components& items) {
  if (items.empty()) return std::nullopt;
  auto names = splitAbsolute(items.front(), false);
  if (!names) return std::nullopt;
  for (size_t i = 1; i < items.size(); ++i) {
    if (!isUsableName(items[i])) return std::nullopt;
    names->push_back(items[i]);
  }
  return joinAbsolute(*names);
}

std::string homeOfThisUser() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(bufferSize > 0 ? static_cast<size_t>(bufferSize) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return {};
}

}  // namespace

ShellNamespace::ShellNamespace(std::string homeFolder, std::string mountsFile)
    : home_(std::move(homeFolder)), mountsFile_(std::move(mountsFile)) {}

ShellNamespace ShellNamespace::forThisUser() { return ShellNamespace(homeOfThisUser()); }

ItemIdList ShellNamespace::desktop() { return pidlCopy(nullptr); }

std::vector<std::string> ShellNamespace::volumes() const {
  std::vector<std::string> found;
  std::ifstream mounts(mountsFile_);
  const std::optional<std::string> home = normalizedAbsolute(home_);
  std::string line;
  while (std::getline(mounts, line)) {
    auto field = mountPointField(line);
    if (!field) continue;
    auto names = splitAbsolute(decodeMountEscapes(*field), false);
    if (!names || !isBelowVolumeRoot(*names)) continue;
    std::string mountPoint = joinAbsolute(*names);
    if (mountPoint == home) continue;
    if (std::find(found.begin(), found.end(), mountPoint) != found.end()) continue;
    found.push_back(std::move(mountPoint));
  }
  return found;
}

std::optional<ItemIdList> ShellNamespace::listOf(const std::string& path) const {
  auto names = splitAbsolute(path, true);
  if (!names) return std::nullopt;

  Components base;  // "/" unless a location below it holds the path
  auto home = splitAbsolute(home_, true);
  if (home && startsWith(*names, *home)) {
    base = *home;
  } else {
    for (const std::string& volume : volumes()) {
      auto volumeNames = splitAbsolute(volume, false);
      if (startsWith(*names, *volumeNames) && volumeNames->size() > base.size()) {
        base = *volumeNames;
      }
    }
  }

  auto list = pidlFromComponent(joinAbsolute(base));
  for (size_t i = base.size(); list && i < names->size(); ++i) {
    auto item = pidlFromComponent((*names)[i]);
    if (!item) return std::nullopt;
    list = pidlConcat(&*list, &*item);
  }
  return list;
}

std::optional<std::string> ShellNamespace::pathOf(const ItemIdList& absolute) const {
  auto items = pidlComponents(absolute);
  if (!items) return std::nullopt;
  return pathOfComponents(*items);
}

ShellItemAttributes ShellNamespace::attributesOf(const ItemIdList& parentAbsolute,
                                                 const ItemIdList& relative) const {
  ShellItemAttributes attributes;
  auto items = itemComponents(parentAbsolute, relative);
  if (!items) return attributes;
  if (items->empty()) {  // the desktop: it always holds "/" at least
    attributes.fileSystemAncestor = true;
    attributes.hasSubfolder = true;
    return attributes;
  }
  auto path = pathOfComponents(*items);
  if (!path) return attributes;
  attributes.fileSystem = isFolder(*path, items->size() == 1);
  attributes.hasSubfolder = attributes.fileSystem && hasRealSubfolder(*path);
  return attributes;
}

std::string ShellNamespace::displayName(const ItemIdList& parentAbsolute,
                                        const ItemIdList& relative) const {
  auto items = itemComponents(parentAbsolute, relative);
  if (!items) return "?";
  if (items->empty()) return "Desktop";
  auto path = pathOfComponents(*items);
  if (!path) return "?";
  if (items->size() > 1) return items->back();
  if (*path == "/") return "File System";
  if (path == normalizedAbsolute(home_)) return "Home";
  return path->substr(path->rfind('/') + 1);
}

std::vector<ItemIdList> ShellNamespace::folders(const ItemIdList& folderAbsolute) const {
  std::vector<ItemIdList> children;
  auto items = pidlComponents(folderAbsolute);
  if (!items) return children;

  if (items->empty()) {
    std::vector<std::string> locations;
    auto home = normalizedAbsolute(home_);
    if (home) locations.push_back(*home);
    if (home != "/") locations.push_back("/");
    for (std::string& volume : volumes()) locations.push_back(std::move(volume));
    for (const std::string& location : locations) {
      if (auto item = pidlFromComponent(location)) children.push_back(std::move(*item));
    }
    return children;
  }

  auto path = pathOfComponents(*items);
  if (!path) return children;
  forEachVisibleEntry(*path, [&](const std::string& name, const std::string&, EntryKind kind) {
    if (kind == EntryKind::Folder) {
      if (auto item = pidlFromComponent(name)) children.push_back(std::move(*item));
    }
    return true;
  });
  return children;
}

std::vector<ShellFileChild> ShellNamespace::nonFolders(const ItemIdList& folderAbsolute) const {
  std::vector<ShellFileChild> children;
  auto items = pidlComponents(folderAbsolute);
  if (!items || items->empty()) return children;
  auto path = pathOfComponents(*items);
  if (!path) return children;
  forEachVisibleEntry(*path, [&](const std::string& name, const std::string& childPath,
                                 EntryKind kind) {
    if (kind == EntryKind::Folder) return true;
    auto item = pidlFromComponent(name);
    if (!item) return true;
    children.push_back(ShellFileChild{std::move(*item), childPath, name,
                                      kind == EntryKind::SymbolicLink});
    return true;
  });
  return children;
}

}  // namespace mixotron
