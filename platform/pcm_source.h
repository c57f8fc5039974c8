#pragma once

// A decoded stream at its own sample rate, before it is brought to the deck's
// 44100 Hz 16-bit blocks (see pcm_pipeline.h). Two kinds exist: MP3 files that are
// not at 44100 Hz (libmpg123, mpg123_source.h) and every other format (FFmpeg,
// ffmpeg_source.h).
//
// Samples are floats on the 16-bit scale (full scale is 32768.0), interleaved, one
// or two channels: a 16-bit source's values are exact in it, and a wider or float
// source keeps its extra precision until the dither.
//
// Used by one thread at a time; read and seek allocate nothing of their own (what
// FFmpeg allocates inside is said in ffmpeg_source.h).

#include <cstddef>
#include <cstdint>

namespace mixotron::platform {

enum class PcmReadStatus {
  kMore,    // more frames may follow
  kEnd,     // the stream ended after the frames returned
  kBroken,  // the stream broke off after the frames returned
};

struct PcmRead {
  size_t frames = 0;
  PcmReadStatus status = PcmReadStatus::kMore;
};

class PcmSource {
 public:
  virtual ~PcmSource() = default;

  virtual int channels() const = 0;  // 1 or 2
  virtual int rate() const = 0;      // frames per second, > 0
  // Frames of the whole stream at its own rate (the pipeline pads or cuts the
  // decoded audio to exactly this many).
  virtual uint64_t frames() const = 0;
  // True when every sample is a whole 16-bit value, so no dither is needed as long
  // as no resampling is either.
  virtual bool sixteenBit() const = 0;

  // Reads up to `maxFrames` frames into `destination`. May return fewer (even none)
  // with kMore: call again.
  virtual PcmRead read(float* destination, size_t maxFrames) = 0;
  // Makes the next read start at exactly `frame`. False when the stream cannot be
  // positioned there.
  virtual bool seek(uint64_t frame) = 0;
};

}  // namespace mixotron::platform
