#pragma once

// Reads a file descriptor through a buffer of its own, for libmpg123: left to
// itself the library reads every frame header and every frame with a system call
// of its own (two per 26 ms of audio, twice over with the length scan at open),
// which costs more than the beat analysis of the same audio. Through this reader
// a whole track takes a few hundred reads.
//
// Reads and seeks follow POSIX read and lseek on the file as seen through the
// buffer; a seek inside the buffered bytes needs no system call. The buffer is
// part of the object: nothing is allocated after construction. Used by one thread
// at a time.

#include <sys/types.h>

#include <array>
#include <cstddef>

namespace mixotron::platform {

class BufferedFileReader {
 public:
  static constexpr size_t kBufferBytes = 64 * 1024;

  // Reads `fd` (not owned) from its current offset on, with nothing buffered.
  void attach(int fd);

  // As read(2) and lseek(2): -1 with errno set on failure.
  ssize_t read(void* destination, size_t bytes);
  off_t seek(off_t offset, int whence);

  // libmpg123's I/O callbacks; the handle is the reader.
  static ssize_t readCallback(void* reader, void* destination, size_t bytes);
  static off_t seekCallback(void* reader, off_t offset, int whence);

 private:
  bool refill();

  int fd_ = -1;
  off_t bufferStart_ = 0;  // file offset of buffer_[0]; the descriptor is at start + fill
  size_t fill_ = 0;        // bytes
  size_t used_ = 0;        // bytes already handed out
  std::array<unsigned char, kBufferBytes> buffer_{};
};

}  // namespace mixotron::platform
