#pragma once

// Which container a music file is, told from its first bytes rather than its name:
// a file renamed to .mp3 still plays, and a file that merely ends in .flac is not
// taken for FLAC. Anything not recognised here is offered to libmpg123 as MP3, as
// MP3 files have no fixed signature of their own.

namespace mixotron::platform {

enum class AudioContainer {
  kOther,  // MP3, or nothing we play
  kFlac,   // native FLAC ("fLaC"), also behind an ID3v2 tag
  kOgg,    // Ogg: Vorbis, Opus or FLAC inside
  kWave,   // RIFF/WAVE and RF64
  kWave64,  // Sony Wave64
  kAiff,   // AIFF and AIFF-C
  kMp4,    // MP4/M4A: AAC or ALAC inside
  kAdts,   // a raw AAC stream in ADTS frames
};

// Reads the first bytes of the open file `fd` (with pread: the file offset stays).
AudioContainer sniffContainer(int fd);

// The FFmpeg demuxer name for a container, or null for kOther.
const char* demuxerName(AudioContainer container);

}  // namespace mixotron::platform
