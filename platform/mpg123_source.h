#pragma once

// An MP3 stream at a rate other than 44100 Hz, as libmpg123 decodes it at its own
// rate, for the pipeline to resample (libmpg123's own resampler is a crude one).
// MP3 files at 44100 Hz do not come through here: mp3_decoder.cpp hands their
// blocks to the deck directly.

#include <mpg123.h>

#include <array>
#include <cstdint>

#include "platform/pcm_source.h"

namespace mixotron::platform {

class Mpg123Source final : public PcmSource {
 public:
  // `handle` is open and scanned; it stays owned by the caller.
  void attach(mpg123_handle* handle, int rate, int channels, uint64_t frames) {
    handle_ = handle;
    rate_ = rate;
    channels_ = channels;
    frames_ = frames;
  }

  int channels() const override { return channels_; }
  int rate() const override { return rate_; }
  uint64_t frames() const override { return frames_; }
  bool sixteenBit() const override { return true; }
  PcmRead read(float* destination, size_t maxFrames) override;
  bool seek(uint64_t frame) override;

 private:
  mpg123_handle* handle_ = nullptr;
  int rate_ = 0;
  int channels_ = 0;
  uint64_t frames_ = 0;
  std::array<int16_t, 2048> scratch_{};
};

}  // namespace mixotron::platform
