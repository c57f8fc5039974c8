#include "common/large_buffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace mixotron {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
// Below this, the heap serves: a page or two of faults cost nothing.
constexpr std::size_t kLargeThreshold = std::size_t{1} << 20;

std::size_t roundedUp(std::size_t bytes) { return (bytes + kLargePage - 1) & ~(kLargePage - 1); }

std::string describe(const char* what, const std::filesystem::path& path, int code) {
  return std::string(what) + " '" + path.string() + "': " + std::strerror(code);
}

}  // namespace

// Mapped with one large page of slack, then trimmed to start on a large-page
// boundary: the kernel backs only aligned 2 MB ranges with large pages.
void* allocateLarge(std::size_t bytes) {
  if (bytes < kLargeThreshold) return ::operator new(bytes);
  const std::size_t size = roundedUp(bytes);
  void* mapped = ::mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kLargePage - 1) & ~(std::uintptr_t{kLargePage} - 1);
  if (aligned > start) ::munmap(mapped, aligned - start);
  const std::uintptr_t end = start + size + kLargePage;
  if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);  // only a hint
  return reinterpret_cast<void*>(aligned);
}

void freeLarge(void* memory, std::size_t bytes) {
  if (memory == nullptr) return;
  if (bytes < kLargeThreshold) {
    ::operator delete(memory);
    return;
  }
  ::munmap(memory, roundedUp(bytes));
}

bool readLargeFile(const std::filesystem::path& path, LargeVector<char>& bytes,
                   std::string* error) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = describe("Cannot open", path, errno);
    return false;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    const int code = S_ISDIR(status.st_mode) ? EISDIR : errno != 0 ? errno : EINVAL;
    ::close(fd);
    if (error) *error = describe("Cannot read", path, code);
    return false;
  }
  // Sized from the file with a byte to spare, so it arrives in one allocation and
  // the read that finds its end needs no more room; a file that grows meanwhile
  // is still read to its end.
  bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() + (std::size_t{1} << 16));
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int code = errno;
      ::close(fd);
      bytes.clear();
      if (error) *error = describe("Cannot read", path, code);
      return false;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  bytes.resize(filled);
  return true;
}

}  // namespace mixotron
