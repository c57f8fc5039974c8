#include "platform/soxr_resampler.h"

#include <soxr.h>

namespace mixotron::platform {

SoxrResampler::~SoxrResampler() { stop(); }

bool SoxrResampler::start(double inputRate, double outputRate, int channels) {
  stop();
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  // One thread: the engine thread decodes, and a deck must not wake others.
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  soxr_ = soxr_create(inputRate, outputRate, static_cast<unsigned>(channels), &error, &io,
                      &quality, &runtime);
  if (error != nullptr) stop();
  return soxr_ != nullptr;
}

void SoxrResampler::stop() {
  if (soxr_ != nullptr) soxr_delete(soxr_);
  soxr_ = nullptr;
}

size_t SoxrResampler::process(const float* input, size_t inputFrames, size_t* used, float* output,
                              size_t outputFrames) {
  size_t taken = 0;
  size_t made = 0;
  if (soxr_ == nullptr ||
      soxr_process(soxr_, input, input != nullptr ? inputFrames : 0, &taken, output, outputFrames,
                   &made) != nullptr) {
    taken = 0;
    made = 0;
  }
  if (used != nullptr) *used = taken;
  return made;
}

bool SoxrResampler::clear() { return soxr_ != nullptr && soxr_clear(soxr_) == nullptr; }

}  // namespace mixotron::platform
