#include "platform/tpdf_dither.h"

#include <algorithm>
#include <cmath>

namespace mixotron::platform {

namespace {

// SplitMix64's finaliser: a good 64-bit mix of the sample's number, so the dither
// needs no state that a seek would have to rebuild.
uint64_t mixBits(uint64_t value) {
  value += 0x9E3779B97F4A7C15ULL;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
  return value ^ (value >> 31);
}

// The difference of two independent uniform values in [0, 1): triangular in (-1, 1).
float triangularNoise(uint64_t sampleNumber) {
  const uint64_t bits = mixBits(sampleNumber);
  constexpr float kScale = 1.0f / 4294967296.0f;
  const float first = static_cast<float>(bits & 0xFFFFFFFFULL) * kScale;
  const float second = static_cast<float>(bits >> 32) * kScale;
  return first - second;
}

int16_t clipped(float value) {
  const float rounded = std::nearbyint(value);
  return static_cast<int16_t>(std::clamp(rounded, -32768.0f, 32767.0f));
}

}  // namespace

void reduceToSixteenBits(const float* source, int16_t* destination, size_t frames, int channels,
                         uint64_t firstFrame, bool dither) {
  const size_t count = frames * static_cast<size_t>(channels);
  if (!dither) {
    for (size_t i = 0; i < count; ++i) destination[i] = clipped(source[i]);
    return;
  }
  const uint64_t firstSample = firstFrame * static_cast<uint64_t>(channels);
  for (size_t i = 0; i < count; ++i) {
    destination[i] = clipped(source[i] + triangularNoise(firstSample + i));
  }
}

}  // namespace mixotron::platform
