#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace mixotron::platform {

// Replaces the file at `path` with `bytes` so that, whatever happens during the
// write (the program dies, the disk fills up), the file afterwards holds either its
// complete old content or the complete new one, never a truncated mix: the bytes go
// into a temporary file in the same folder, are flushed to the disk, and the
// temporary is then renamed over the old file. An existing file's permissions are
// kept. On failure the temporary is removed, the old file is untouched, `error`
// (when given) receives a readable reason and the result is false.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error = nullptr);

// The file that a write to `path` must replace: `path` itself, or, when `path` is
// a symbolic link (a file shared through a link, or kept by a dotfile manager),
// the file the link leads to, through a chain of links. Renaming a new file over
// the link itself would replace the link by a plain file and end the sharing. A
// link that leads nowhere gives the path it names, so the write creates that file.
std::filesystem::path writeTargetOf(const std::filesystem::path& path);

// The same guarantee for a file written piece by piece, too large to build in
// memory first: nothing is visible at `path` until commit() succeeds, and a writer
// destroyed without a successful commit leaves the old file as it was.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::filesystem::path path);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // False once anything has failed; the reason is in error().
  bool append(std::string_view bytes);
  bool commit();
  const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& what, int code);
  void discard();

  std::filesystem::path path_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  bool failed_ = false;
  std::string error_;
};

// Reads a whole file into `bytes`. False (and `bytes` empty) when it cannot be
// opened or read; `error` then receives the reason.
bool readWholeFile(const std::filesystem::path& path, std::string& bytes,
                   std::string* error = nullptr);

}  // namespace mixotron::platform
