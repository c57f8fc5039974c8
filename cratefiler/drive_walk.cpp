#include "cratefiler/drive_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace mixotron::cratefiler {

namespace {

constexpr std::string_view kMp3Extension = ".mp3";

char lowerCaseLetter(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + ('a' - 'A')) : byte;
}

bool isHidden(std::string_view name) { return name.starts_with('.'); }

// What one folder holds, in the order the file system lists it.
struct FolderContents {
  std::vector<std::string> mp3Files;
  std::vector<std::string> subFolders;
};

enum class EntryKind { mp3File, folder, other };

// Decides from the listing's type where it can, so that a folder of plain files
// costs no stat call; links and file systems that give no type are asked.
EntryKind kindOf(int folderFd, const dirent& entry) {
  const std::string_view name = entry.d_name;
  unsigned char type = entry.d_type;
  if (type == DT_UNKNOWN) {
    struct stat status {};
    if (::fstatat(folderFd, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::other;
    if (S_ISDIR(status.st_mode)) type = DT_DIR;
    if (S_ISREG(status.st_mode)) type = DT_REG;
    if (S_ISLNK(status.st_mode)) type = DT_LNK;
  }
  if (type == DT_DIR) return EntryKind::folder;
  if (!hasMp3Extension(name)) return EntryKind::other;
  if (type == DT_REG) return EntryKind::mp3File;
  if (type == DT_LNK) {
    struct stat target {};
    if (::fstatat(folderFd, entry.d_name, &target, 0) == 0 && S_ISREG(target.st_mode)) {
      return EntryKind::mp3File;
    }
  }
  return EntryKind::other;
}

class DriveWalk {
 public:
  DriveWalk(MusicDatabase& database, std::string_view discPrefix, std::string_view driveRoot,
            const ScanProgressListener& progress)
      : database_(database), discPrefix_(discPrefix), driveRoot_(driveRoot), progress_(progress) {}

  ScanOutcome run() {
    walk("/", true);
    return std::move(outcome_);
  }

 private:
  // `path` lies below the drive root and starts and ends with "/".
  void walk(const std::string& path, bool isRoot) {
    const std::string folder = driveRoot_ + path;
    if (progress_) progress_({outcome_.filesFound, folder});
    FolderContents contents;
    if (!list(folder, isRoot, contents)) return;
    for (const std::string& name : contents.mp3Files) addFile(path, name);
    for (const std::string& name : contents.subFolders) walk(path + name + "/", false);
  }

  // The root may be reached through a link (a mount point named by one); below it
  // no link to a folder is followed, even one swapped in while the walk runs.
  bool list(const std::string& folder, bool isRoot, FolderContents& contents) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isRoot ? 0 : O_NOFOLLOW);
    const int fd = ::open(folder.c_str(), flags);
    if (fd < 0) return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
      ::close(fd);
      return false;
    }
    if (isRoot) volumeDevice_ = status.st_dev;
    if (status.st_dev != volumeDevice_) {  // another volume is mounted here
      ::close(fd);
      return false;
    }
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
      ::close(fd);
      return false;
    }
    while (const dirent* entry = ::readdir(listing)) {
      if (isHidden(entry->d_name)) continue;  // ".", ".." and hidden names alike
      switch (kindOf(fd, *entry)) {
        case EntryKind::mp3File: contents.mp3Files.emplace_back(entry->d_name); break;
        case EntryKind::folder: contents.subFolders.emplace_back(entry->d_name); break;
        case EntryKind::other: break;
      }
    }
    ::closedir(listing);
    return true;
  }

  void addFile(const std::string& path, const std::string& name) {
    ++outcome_.filesFound;
    std::string entry;
    entry.reserve(discPrefix_.size() + driveRoot_.size() + path.size() + name.size());
    entry.append(discPrefix_).append(driveRoot_).append(path).append(name);
    switch (database_.add(entry)) {
      case MusicDatabase::AddResult::added: ++outcome_.entriesAdded; break;
      case MusicDatabase::AddResult::duplicate: break;
      case MusicDatabase::AddResult::unstorable:
        outcome_.unstorable.push_back(driveRoot_ + path + name);
        break;
    }
  }

  MusicDatabase& database_;
  const std::string discPrefix_;
  const std::string driveRoot_;
  const ScanProgressListener& progress_;
  dev_t volumeDevice_ = 0;
  ScanOutcome outcome_;
};

}  // namespace

bool hasMp3Extension(std::string_view name) {
  if (name.size() < kMp3Extension.size()) return false;
  const std::string_view tail = name.substr(name.size() - kMp3Extension.size());
  return std::equal(tail.begin(), tail.end(), kMp3Extension.begin(),
                    [](char a, char b) { return lowerCaseLetter(a) == b; });
}

ScanOutcome walkDrive(MusicDatabase& database, std::string_view discPrefix,
                      std::string_view driveRoot, const ScanProgressListener& progress) {
  return DriveWalk(database, discPrefix, driveRoot, progress).run();
}

}  // namespace mixotron::cratefiler
