#include "platform/buffered_file_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mixotron::platform {

void BufferedFileReader::attach(int fd) {
  fd_ = fd;
  const off_t offset = fd >= 0 ? ::lseek(fd, 0, SEEK_CUR) : -1;
  bufferStart_ = offset >= 0 ? offset : 0;
  fill_ = used_ = 0;
}

// False at the end of the file or on an error (errno tells which: 0 at the end).
bool BufferedFileReader::refill() {
  bufferStart_ += static_cast<off_t>(fill_);
  fill_ = used_ = 0;
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got > 0) {
      fill_ = static_cast<size_t>(got);
      return true;
    }
    if (got == 0) {
      errno = 0;
      return false;
    }
    if (errno != EINTR) return false;
  }
}

ssize_t BufferedFileReader::read(void* destination, size_t bytes) {
  auto* out = static_cast<unsigned char*>(destination);
  size_t done = 0;
  while (done < bytes) {
    if (used_ == fill_ && !refill()) {
      if (done > 0 || errno == 0) break;
      return -1;
    }
    const size_t count = std::min(bytes - done, fill_ - used_);
    std::memcpy(out + done, buffer_.data() + used_, count);
    used_ += count;
    done += count;
  }
  return static_cast<ssize_t>(done);
}

off_t BufferedFileReader::seek(off_t offset, int whence) {
  const off_t current = bufferStart_ + static_cast<off_t>(used_);
  off_t target = 0;
  if (whence == SEEK_SET) {
    target = offset;
  } else if (whence == SEEK_CUR) {
    target = current + offset;
  } else {
    // Relative to the end: the descriptor knows where that is.
    const off_t landed = ::lseek(fd_, offset, whence);
    if (landed < 0) return landed;
    bufferStart_ = landed;
    fill_ = used_ = 0;
    return landed;
  }
  if (target < 0) {
    errno = EINVAL;
    return -1;
  }
  if (target >= bufferStart_ && target <= bufferStart_ + static_cast<off_t>(fill_)) {
    used_ = static_cast<size_t>(target - bufferStart_);
    return target;
  }
  const off_t landed = ::lseek(fd_, target, SEEK_SET);
  if (landed < 0) return landed;
  bufferStart_ = landed;
  fill_ = used_ = 0;
  return landed;
}

ssize_t BufferedFileReader::readCallback(void* reader, void* destination, size_t bytes) {
  return static_cast<BufferedFileReader*>(reader)->read(destination, bytes);
}

off_t BufferedFileReader::seekCallback(void* reader, off_t offset, int whence) {
  return static_cast<BufferedFileReader*>(reader)->seek(offset, whence);
}

}  // namespace mixotron::platform
