#pragma once

// Brings a PcmSource to what the deck plays: 44100 Hz (libsoxr at high quality
// when the source has another rate), signed 16-bit (TPDF dither where the samples
// are not whole 16-bit values, or were resampled), exactly frames() frames long.
//
// Length: a source at 44100 Hz keeps its length; any other gives
// round(frames x 44100 / rate). The decoded audio is cut or padded with silence to
// that length, so the length told at open, the blocks decoded and the positions
// always agree.
//
// Seeks are exact to the output frame: without resampling the source seeks
// itself; with it, decoding restarts a little earlier (kResampleLeadIn input
// frames, on a frame where input and output frames meet exactly) and the output
// before the target is dropped, so the filter has settled by the target and the
// frames after a seek are those a straight decode gives there.
//
// Everything is allocated by start; read allocates nothing. A seek of a resampled
// stream clears soxr, which reallocates its state (see soxr_resampler.h).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pcm_source.h"
#include "platform/soxr_resampler.h"

namespace mixotron::platform {

class PcmPipeline {
 public:
  // Input frames decoded before a seek target and dropped after resampling: far
  // more than soxr's high-quality filter reaches (a few hundred frames).
  static constexpr uint64_t kResampleLeadIn = 4096;

  // Starts on `source` (not owned; it must outlive the pipeline's use). False when
  // the source's rate is out of range or the resampler cannot start.
  bool start(PcmSource* source);
  void stop();

  uint64_t frames() const { return totalFrames_; }
  int channels() const { return channels_; }
  bool resampling() const { return resampling_; }

  // Up to `maxFrames` frames into `destination` (16-bit, interleaved). kMore with
  // fewer frames means "call again".
  PcmRead read(int16_t* destination, size_t maxFrames);
  // The next read starts at output frame `frame` (clamped to the length).
  bool seek(uint64_t frame);

 private:
  bool refill();
  size_t takeOutput(int16_t* destination, size_t maxFrames);
  void restart();

  PcmSource* source_ = nullptr;
  int channels_ = 0;
  int rate_ = 0;
  bool resampling_ = false;
  bool dither_ = false;
  uint64_t totalFrames_ = 0;
  // Input and output frames that stand for the same instant: every input frame a
  // multiple of inputStep_ is output frame (input / inputStep_) x outputStep_.
  uint64_t inputStep_ = 1;
  uint64_t outputStep_ = 1;

  SoxrResampler resampler_;
  std::vector<float> input_;   // decoded source frames, interleaved
  size_t inputFill_ = 0;       // frames
  size_t inputUsed_ = 0;       // frames
  std::vector<float> output_;  // 44100 Hz frames not yet handed out
  size_t outputFill_ = 0;      // frames
  size_t outputUsed_ = 0;      // frames

  uint64_t nextFrame_ = 0;     // output frame number of the next frame handed out
  uint64_t dropFrames_ = 0;    // output frames still to drop after a seek
  bool sourceEnded_ = false;
  bool sourceBroken_ = false;
  bool flushed_ = false;
};

}  // namespace mixotron::platform
