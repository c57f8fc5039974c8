#pragma once

// libsoxr at its high quality (SOXR_HQ: 20-bit precision, pass band to 91 % of
// Nyquist, images and aliases below -120 dB), from any rate to the deck's 44100 Hz,
// float samples interleaved.
//
// soxr's output is aligned with its input: output frame 0 is input time 0 (the
// filter's delay is taken out), which is what lets a seek land on an exact frame.

#include <cstddef>

struct soxr;

namespace mixotron::platform {

class SoxrResampler {
 public:
  SoxrResampler() = default;
  ~SoxrResampler();
  SoxrResampler(const SoxrResampler&) = delete;
  SoxrResampler& operator=(const SoxrResampler&) = delete;

  // False when soxr refuses the rates or runs out of memory.
  bool start(double inputRate, double outputRate, int channels);
  void stop();

  // Resamples up to `inputFrames` frames (all taken when `output` has room enough)
  // into `output`; *used says how many input frames were taken. With `input` null
  // it flushes the filter's tail instead: call until it returns 0.
  size_t process(const float* input, size_t inputFrames, size_t* used, float* output,
                 size_t outputFrames);

  // Forgets all history, as after start. soxr rebuilds its state here, which
  // allocates: it happens on a seek, never while decoding straight on.
  bool clear();

 private:
  soxr* soxr_ = nullptr;
};

}  // namespace mixotron::platform
