#pragma once

// What the fuzz targets share: a private scratch folder for the files the readers
// insist on reading from disk, and a way to stop loudly when a reader breaks one of
// its own promises (libFuzzer counts the abort as a crash and keeps the input).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace mixotron::fuzz {

// Stops the run with `what` when `condition` is false.
inline void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// A folder of our own for the whole run, removed at exit. On tmpfs when there is
// one: the readers' atomic writes flush to the disk, which would otherwise slow
// every input down to the disk's pace.
inline const std::filesystem::path& scratchFolder() {
  // Never destroyed, so the clean-up at exit still finds the name.
  static const std::filesystem::path* const folder = [] {
    std::string base = "/tmp";
    if (::access("/dev/shm", W_OK) == 0) base = "/dev/shm";
    std::string pattern = base + "/mixotron-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    auto* made = new std::filesystem::path(pattern);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*folder, ignored);
    });
    return made;
  }();
  return *folder;
}

// Replaces the file at `path` with `bytes`; aborts when it cannot (a full scratch
// folder would otherwise pass for a reader that found nothing).
inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  require(file != nullptr, "cannot create a scratch file");
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  require(std::fclose(file) == 0 && written, "cannot write a scratch file");
}

inline std::string_view asText(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace mixotron::fuzz
