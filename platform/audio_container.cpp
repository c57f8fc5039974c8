#include "platform/audio_container.h"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace mixotron::platform {

namespace {

constexpr size_t kHeadBytes = 16;

bool startsWith(const uint8_t* bytes, const char* text) {
  return std::memcmp(bytes, text, std::strlen(text)) == 0;
}

// Size of an ID3v2 tag at the start of the file (header and footer included), 0
// when there is none. Its size is four 7-bit bytes.
uint64_t id3v2Size(const uint8_t* head) {
  if (!startsWith(head, "ID3")) return 0;
  for (int i = 6; i < 10; ++i) {
    if ((head[i] & 0x80) != 0) return 0;
  }
  const uint64_t body = (uint64_t{head[6]} << 21) | (uint64_t{head[7]} << 14) |
                        (uint64_t{head[8]} << 7) | uint64_t{head[9]};
  const bool footer = (head[5] & 0x10) != 0;
  return 10 + body + (footer ? 10 : 0);
}

bool readAt(int fd, uint64_t offset, uint8_t* bytes, size_t count) {
  return ::pread(fd, bytes, count, static_cast<off_t>(offset)) == static_cast<ssize_t>(count);
}

// An ADTS header: 12 sync bits, then layer 0 (MP3 frames have layer 1 to 3 there,
// so the two never meet) and a sample rate index that exists.
bool isAdtsHeader(const uint8_t* head) {
  return head[0] == 0xFF && (head[1] & 0xF6) == 0xF0 && ((head[2] >> 2) & 0x0F) < 13;
}

}  // namespace

AudioContainer sniffContainer(int fd) {
  std::array<uint8_t, kHeadBytes> head{};
  if (!readAt(fd, 0, head.data(), head.size())) return AudioContainer::kOther;
  const uint8_t* bytes = head.data();
  if (startsWith(bytes, "fLaC")) return AudioContainer::kFlac;
  if (startsWith(bytes, "OggS")) return AudioContainer::kOgg;
  if ((startsWith(bytes, "RIFF") || startsWith(bytes, "RF64")) && startsWith(bytes + 8, "WAVE")) {
    return AudioContainer::kWave;
  }
  if (startsWith(bytes, "riff") && bytes[4] == 0x2E && bytes[5] == 0x91) {
    return AudioContainer::kWave64;
  }
  if (startsWith(bytes, "FORM") && (startsWith(bytes + 8, "AIFF") || startsWith(bytes + 8, "AIFC"))) {
    return AudioContainer::kAiff;
  }
  if (startsWith(bytes + 4, "ftyp")) return AudioContainer::kMp4;
  if (isAdtsHeader(bytes)) return AudioContainer::kAdts;
  // FLAC files written by some taggers start with an ID3v2 tag; MP3 files often do.
  const uint64_t tag = id3v2Size(bytes);
  std::array<uint8_t, 4> afterTag{};
  if (tag > 0 && readAt(fd, tag, afterTag.data(), afterTag.size()) &&
      startsWith(afterTag.data(), "fLaC")) {
    return AudioContainer::kFlac;
  }
  return AudioContainer::kOther;
}

const char* demuxerName(AudioContainer container) {
  switch (container) {
    case AudioContainer::kFlac: return "flac";
    case AudioContainer::kOgg: return "ogg";
    case AudioContainer::kWave: return "wav";
    case AudioContainer::kWave64: return "w64";
    case AudioContainer::kAiff: return "aiff";
    case AudioContainer::kMp4: return "mp4";
    case AudioContainer::kAdts: return "aac";
    case AudioContainer::kOther: return nullptr;
  }
  return nullptr;
}

}  // namespace mixotron::platform
