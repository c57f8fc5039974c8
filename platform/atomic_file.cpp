#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace mixotron::platform {

namespace {

std::string describe(const std::string& what, const std::filesystem::path& path, int code) {
  return what + " '" + path.string() + "': " + std::strerror(code);
}

std::filesystem::path temporarySibling(const std::filesystem::path& path) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%016llx~", static_cast<unsigned long long>(random()));
  std::filesystem::path temporary = path;
  temporary += suffix;
  return temporary;
}

// Makes the rename itself durable: without this a power cut can bring back the old
// directory entry even though the new data was written.
void syncFolderOf(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::filesystem::path path) : path_(std::move(path)) {
  for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
    temporary_ = temporarySibling(path_);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    temporary_.clear();
    fail("Cannot create a file beside", errno);
    return;
  }
  // A replaced file keeps who may read it.
  struct stat existing {};
  if (::stat(path_.c_str(), &existing) == 0) ::fchmod(fd_, existing.st_mode & 07777);
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

bool AtomicFileWriter::fail(const std::string& what, int code) {
  if (!failed_) error_ = describe(what, path_, code);
  failed_ = true;
  return false;
}

void AtomicFileWriter::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool AtomicFileWriter::append(std::string_view bytes) {
  if (failed_) return false;
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(fd_, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail("Cannot write", errno);
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

bool AtomicFileWriter::commit() {
  if (failed_) {
    discard();
    return false;
  }
  if (::fsync(fd_) != 0) {
    fail("Cannot write", errno);
    discard();
    return false;
  }
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    fail("Cannot write", errno);
    discard();
    return false;
  }
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
    fail("Cannot replace", errno);
    discard();
    return false;
  }
  temporary_.clear();
  syncFolderOf(path_);
  return true;
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error) {
  AtomicFileWriter writer(path);
  if (writer.append(bytes) && writer.commit()) return true;
  if (error) *error = writer.error();
  return false;
}

std::filesystem::path writeTargetOf(const std::filesystem::path& path) {
  // As many links as the kernel itself follows before it gives up (ELOOP).
  constexpr int kMaxLinks = 40;
  std::filesystem::path target = path;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    std::error_code error;
    if (!std::filesystem::is_symlink(target, error)) return target;
    const std::filesystem::path next = std::filesystem::read_symlink(target, error);
    if (error) return target;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return path;  // a loop of links: writing replaces the link, as it cannot go through
}

bool readWholeFile(const std::filesystem::path& path, std::string& bytes, std::string* error) {
  bytes.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = describe("Cannot open", path, errno);
    return false;
  }
  // Sized from the file first, so a large database is read in one allocation.
  struct stat status {};
  size_t filled = 0;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    bytes.resize(static_cast<size_t>(status.st_size));
  }
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() + (1 << 16));
    ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      int failure = errno;
      ::close(fd);
      bytes.clear();
      if (error) *error = describe("Cannot read", path, failure);
      return false;
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  bytes.resize(filled);
  ::close(fd);
  return true;
}

}  // namespace mixotron::platform
