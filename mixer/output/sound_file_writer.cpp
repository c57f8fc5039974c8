/*
 * Turns the recording format setting into a file extension and a libsndfile format, then writes
 * 16-bit stereo 44100 Hz recordings. The writer opens its own file descriptor and lets libsndfile
 * reach it only through virtual I/O callbacks. open must succeed before write does anything. A
 * failed step keeps a full message (error) and the bare system or library reason (reason). close,
 * also run by the destructor, finishes the file. An optional disk room refuses bytes past that
 * offset, as a full disk would.
 */
#include "mixer/output/recording_writer.h"

#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mixotron {

// Any number other than the WAV or MP3 value gives FLAC.
RecordingFormat recordingFormatFromSetting(uint32_t number) {
  switch (number) {
    case static_cast<uint32_t>(RecordingFormat::kWav):
      return RecordingFormat::kWav;
    case static_cast<uint32_t>(RecordingFormat::kMp3):
      return RecordingFormat::kMp3;
    default:
      return RecordingFormat::kFlac;
  }
}

const char* recordingExtension(RecordingFormat format) {
  switch (format) {
    case RecordingFormat::kWav:
      return ".wav";
    case RecordingFormat::kMp3:
      return ".mp3";
    case RecordingFormat::kFlac:
      break;
  }
  return ".flac";
}

namespace {

int soundFileFormat(RecordingFormat format) {
  switch (format) {
    case RecordingFormat::kWav:
      return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case RecordingFormat::kMp3:
      return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    case RecordingFormat::kFlac:
      break;
  }
  return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
}

// libsndfile writes through our own file descriptor, so that the system's reason for
// a failed write (a full disk) reaches the user, and so tests can make the disk full.
class SoundFileWriter final : public RecordingWriter {
 public:
  explicit SoundFileWriter(std::optional<uint64_t> diskRoom) : diskRoom_(diskRoom) {}
  ~SoundFileWriter() override { close(); }

  bool open(const std::filesystem::path& file, RecordingFormat format) override {
    file_ = file;
    // O_EXCL: an existing file of that name is never overwritten; open then fails with the
    // system's reason.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      reason_ = std::strerror(errno);
      error_ = "cannot create " + file.string() + " (" + reason_ + ")";
      return false;
    }
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = soundFileFormat(format);
    SF_VIRTUAL_IO io{&fileLength, &seek, &read, &write, &tell};
    sound_ = sf_open_virtual(&io, SFM_WRITE, &info, this);
    // If libsndfile cannot start the file, the empty file just created is closed and removed, and
    // removal errors are ignored.
    if (!sound_) {
      reason_ = describeFailure();
      error_ = "cannot write " + file.string() + " (" + reason_ + ")";
      ::close(fd_);
      fd_ = -1;
      std::filesystem::remove(file, ignored_);
      return false;
    }
    return true;
  }

  bool write(const int16_t* samples, int frames) override {
    if (!sound_) return false;
    // The count is in frames, not samples: 8192 frames are 16384 shorts. A short count means the
    // write callback refused bytes.
    if (sf_writef_short(sound_, samples, frames) == frames) return true;
    reason_ = describeFailure();
    error_ = "cannot write to " + file_.string() + " (" + reason_ + ")";
    return false;
  }

  void close() override {
    if (sound_) sf_close(sound_);  // finishes the headers with what the file holds
    sound_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::string error() const override { return error_; }
  std::string reason() const override { return reason_; }

 private:
  std::string describeFailure() const {
    // systemError_ comes from writeBytes, so the errno of the failed write (such as no space left)
    // is preferred to libsndfile's own text.
    if (systemError_ != 0) return std::strerror(systemError_);
    return sf_strerror(sound_);
  }

  static SoundFileWriter& self(void* data) { return *static_cast<SoundFileWriter*>(data); }

  static sf_count_t fileLength(void* data) {
    struct stat status {};
    return fstat(self(data).fd_, &status) == 0 ? status.st_size : -1;
  }
  static sf_count_t seek(sf_count_t offset, int whence, void* data) {
    return lseek(self(data).fd_, offset, whence);
  }
  static sf_count_t tell(void* data) { return lseek(self(data).fd_, 0, SEEK_CUR); }
  static sf_count_t read(void* out, sf_count_t count, void* data) {
    const ssize_t done = ::read(self(data).fd_, out, static_cast<size_t>(count));
    // A failed read reaches libsndfile as zero bytes read.
    return done < 0 ? 0 : done;
  }
  static sf_count_t write(const void* bytes, sf_count_t count, void* data) {
    return self(data).writeBytes(static_cast<const char*>(bytes), static_cast<size_t>(count));
  }

  sf_count_t writeBytes(const char* bytes, size_t count) {
    size_t allowed = count;
    if (diskRoom_) {
      const off_t at = lseek(fd_, 0, SEEK_CUR);
      // Example: with room 1000 and the offset at 900, a 300-byte write is cut to 100 bytes. At
      // offset 1000 or beyond, or when the offset cannot be read, nothing is written.
      const uint64_t room = at < 0 || static_cast<uint64_t>(at) >= *diskRoom_
                                ? 0
                                : *diskRoom_ - static_cast<uint64_t>(at);
      allowed = static_cast<size_t>(std::min<uint64_t>(count, room));
    }
    size_t done = 0;
    while (done < allowed) {
      const ssize_t step = ::write(fd_, bytes + done, allowed - done);
      // A write interrupted by a signal is retried.
      if (step < 0 && errno == EINTR) continue;
      if (step <= 0) {
        // A write of zero bytes sets no errno, so it is recorded as EIO.
        systemError_ = step < 0 ? errno : EIO;
        return static_cast<sf_count_t>(done);
      }
      done += static_cast<size_t>(step);
    }
    // Bytes held back by the room limit are reported as ENOSPC, and the short count makes
    // sf_writef_short fall short.
    if (done < count) systemError_ = ENOSPC;
    return static_cast<sf_count_t>(done);
  }

  const std::optional<uint64_t> diskRoom_;
  std::filesystem::path file_;
  int fd_ = -1;
  SNDFILE* sound_ = nullptr;
  int systemError_ = 0;
  std::string error_;
  std::string reason_;
  std::error_code ignored_;
};

}  // namespace

std::unique_ptr<RecordingWriter> makeSoundFileWriter(std::optional<uint64_t> diskRoom) {
  return std::make_unique<SoundFileWriter>(diskRoom);
}

}  // namespace mixotron
