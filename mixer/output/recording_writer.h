#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace mixotron {

// The file formats a set is recorded in; the "Recording format" setting's number.
enum class RecordingFormat : uint32_t { kFlac = 0, kWav = 1, kMp3 = 2 };

// The format a setting's number names; FLAC for any other number.
RecordingFormat recordingFormatFromSetting(uint32_t number);
// ".flac", ".wav" or ".mp3".
const char* recordingExtension(RecordingFormat format);

// Writes 16-bit stereo frames at 44100 Hz into one audio file.
class RecordingWriter {
 public:
  virtual ~RecordingWriter() = default;
  // Creates `file` (never replacing one) for `format`. False, with error() set, when
  // it cannot.
  virtual bool open(const std::filesystem::path& file, RecordingFormat format) = 0;
  // False, with error() set, when not all `frames` frames could be written.
  virtual bool write(const int16_t* samples, int frames) = 0;
  // Finishes the file's headers and closes it; after a failed write too.
  virtual void close() = 0;
  virtual std::string error() const = 0;
  // The system's reason alone ("No space left on device"), for short notices.
  virtual std::string reason() const = 0;
};

// The writer over libsndfile. `diskRoom`, for tests, is the bytes the disk takes
// before it is full: writes that would grow the file past it fail as on a full disk.
std::unique_ptr<RecordingWriter> makeSoundFileWriter(std::optional<uint64_t> diskRoom = {});

}  // namespace mixotron
