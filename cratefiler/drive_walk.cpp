#include "cratefiler/drive_walk.h"

#include "common/music_database_line.h"
#include "common/music_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mixotron::cratefiler {

namespace {

bool isHidden(const char* name) { return name[0] == '.'; }

enum class EntryKind { musicFile, folder, other };

// Decides from the listing's type where it can, so that a folder of plain files
// costs no stat call; links and file systems that give no type are asked.
EntryKind kindOf(int folderFd, const dirent& entry) {
  unsigned char type = entry.d_type;
  if (type == DT_UNKNOWN) {
    struct stat status {};
    if (::fstatat(folderFd, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::other;
    if (S_ISDIR(status.st_mode)) type = DT_DIR;
    if (S_ISREG(status.st_mode)) type = DT_REG;
    if (S_ISLNK(status.st_mode)) type = DT_LNK;
  }
  if (type == DT_DIR) return EntryKind::folder;
  if (type != DT_REG && type != DT_LNK) return EntryKind::other;
  if (!isMusicFileName(entry.d_name)) return EntryKind::other;
  if (type == DT_REG) return EntryKind::musicFile;
  struct stat target {};
  if (::fstatat(folderFd, entry.d_name, &target, 0) == 0 && S_ISREG(target.st_mode)) {
    return EntryKind::musicFile;
  }
  return EntryKind::other;
}

// Failures to open a folder below the root that do not make the walk incomplete:
// a folder the user may not read (as "lost+found"), one removed meanwhile, or a
// link swapped in for a folder, which the walk must not follow.
bool isPassedOver(int error) {
  return error == EACCES || error == EPERM || error == ENOENT || error == ENOTDIR ||
         error == ELOOP;
}

class DriveWalk {
 public:
  DriveWalk(std::string_view discPrefix, std::string_view driveRoot,
            const ScanProgressListener& progress)
      : discPrefix_(discPrefix), driveRoot_(driveRoot), progress_(progress) {}

  ScanOutcome run() {
    std::string path = "/";
    walk(path, true, true);
    return std::move(outcome_);
  }

 private:
  // `path` lies below the drive root and starts and ends with "/"; the walk
  // appends to it for each sub-folder and cuts it back after. `storable` is
  // false below a folder whose name holds a line break.
  void walk(std::string& path, bool isRoot, bool storable) {
    const std::string folder = driveRoot_ + path;
    if (progress_) progress_({outcome_.filesFound, folder});
    std::vector<std::string> subFolders;
    if (!list(folder, path, isRoot, storable, subFolders)) return;
    for (const std::string& name : subFolders) {
      if (outcome_.failure) return;
      const std::size_t length = path.size();
      path.append(name).push_back('/');
      walk(path, false, storable && !holdsLineBreak(name));
      path.resize(length);
    }
  }

  void fail(const std::string& folder, int error) {
    outcome_.failure = ScanFailure{folder, std::strerror(error)};
  }

  // Takes the folder's music files into the outcome and gives its sub-folders. The
  // root may be reached through a link (a mount point named by one); below it no
  // link to a folder is followed, even one swapped in while the walk runs.
  bool list(const std::string& folder, const std::string& path, bool isRoot, bool storable,
            std::vector<std::string>& subFolders) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isRoot ? 0 : O_NOFOLLOW);
    const int fd = ::open(folder.c_str(), flags);
    if (fd < 0) {
      if (isRoot || !isPassedOver(errno)) fail(folder, errno);
      return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
      fail(folder, errno);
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
      fail(folder, errno);
      ::close(fd);
      return false;
    }
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(listing);
      if (entry == nullptr) {
        if (errno != 0) fail(folder, errno);
        break;
      }
      if (isHidden(entry->d_name)) continue;  // ".", ".." and hidden names alike
      switch (kindOf(fd, *entry)) {
        case EntryKind::musicFile: addFile(path, entry->d_name, storable); break;
        case EntryKind::folder: subFolders.emplace_back(entry->d_name); break;
        case EntryKind::other: break;
      }
    }
    ::closedir(listing);
    return !outcome_.failure;
  }

  // The entry is written straight into the outcome's arena: no string per file.
  void addFile(const std::string& path, std::string_view name, bool storable) {
    ++outcome_.filesFound;
    if (!storable || holdsLineBreak(name)) {
      outcome_.unstorable.push_back(driveRoot_ + path + std::string(name));
      return;
    }
    const std::size_t size = discPrefix_.size() + driveRoot_.size() + path.size() + name.size();
    char* text = outcome_.text.allocate(size);
    char* out = text;
    for (std::string_view part : {std::string_view(discPrefix_), std::string_view(driveRoot_),
                                  std::string_view(path), name}) {
      if (!part.empty()) std::memcpy(out, part.data(), part.size());
      out += part.size();
    }
    outcome_.entries.emplace_back(text, size);
  }

  const std::string discPrefix_;
  const std::string driveRoot_;
  const ScanProgressListener& progress_;
  dev_t volumeDevice_ = 0;
  ScanOutcome outcome_;
};

}  // namespace

ScanOutcome walkDrive(std::string_view discPrefix, std::string_view driveRoot,
                      const ScanProgressListener& progress) {
  return DriveWalk(discPrefix, driveRoot, progress).run();
}

}  // namespace mixotron::cratefiler
