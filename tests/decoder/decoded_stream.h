#pragma once

// Decoding a whole file or parts of it through the decoder's calls, for the tests.

#include <cmath>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <vector>

#include "platform/decoder_handle.h"
#include "platform/mp3_decoder.h"

namespace mixotron::platform::decoding {

inline constexpr int kHung = 1;  // the result when a stream never ended

struct Decoded {
  int opened = kDecoderErrorNoInput;
  DecoderInputInfo info{};
  std::vector<int16_t> samples;  // interleaved, every block whole
  std::vector<uint32_t> blockSizes;
  int endResult = kHung;
};

inline int openFile(Mp3Decoder* decoder, const std::filesystem::path& path) {
  const int prepared = decoder_input_new(decoder, path.c_str(), -1);
  return prepared == kDecoderSuccess ? decoder_input_open(decoder) : prepared;
}

// Decodes until the stream ends or `maxCalls` calls were made (endResult kHung).
inline void decodeRest(Mp3Decoder* decoder, Decoded& decoded, int maxCalls = 20000) {
  std::vector<int16_t> block(kDecoderBlockFrames * 2);
  for (int call = 0; call < maxCalls; ++call) {
    const int result = decoder_decode(decoder, block.data());
    if (result == kDecoderTryAgain) continue;
    if (result != kDecoderSuccess) {
      decoded.endResult = result;
      return;
    }
    const uint32_t size = decoder_output_buffer_info(decoder).size;
    decoded.blockSizes.push_back(size);
    decoded.samples.insert(decoded.samples.end(), block.begin(), block.begin() + size / 2);
  }
}

inline Decoded decodeFile(const std::filesystem::path& path, int maxCalls = 20000) {
  DecoderHandle handle;
  Decoded decoded;
  decoded.opened = openFile(handle.get(), path);
  decoded.info = decoder_input_info(handle.get());
  if (decoded.opened == kDecoderSuccess) decodeRest(handle.get(), decoded, maxCalls);
  return decoded;
}

// Power of `frequency` in one channel over frames [first, end), relative to a
// full-scale sine (0 dB), by the Goertzel recurrence over a Hann window.
inline double toneLevelDb(const std::vector<int16_t>& samples, int channels, int channel,
                          size_t first, size_t end, double frequency) {
  const double step = 2.0 * std::numbers::pi * frequency / kDecoderOutputRate;
  std::complex<double> sum;
  double windowSum = 0.0;
  const size_t count = end - first;
  for (size_t i = 0; i < count; ++i) {
    const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (count - 1));
    const double value = samples[(first + i) * channels + channel] / 32768.0;
    sum += window * value * std::polar(1.0, -step * static_cast<double>(i));
    windowSum += window;
  }
  const double amplitude = 2.0 * std::abs(sum) / windowSum;
  return 20.0 * std::log10(std::max(amplitude, 1e-12));
}

}  // namespace mixotron::platform::decoding
