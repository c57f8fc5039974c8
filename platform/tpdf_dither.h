#pragma once

// Reduces float samples on the 16-bit scale (full scale 32768.0) to signed 16-bit.
//
// With `dither`, triangular (TPDF) dither of +-1 LSB peak is added before rounding,
// so the rounding error is noise independent of the music rather than distortion
// that follows it. The dither value of a sample depends only on its frame number in
// the track and its channel: decoding the same frame after a seek gives the same
// bits as decoding through to it. Without `dither` the samples are rounded, which
// is exact for samples that already hold whole 16-bit values. Either way, values
// beyond full scale are clipped.

#include <cstddef>
#include <cstdint>

namespace mixotron::platform {

void reduceToSixteenBits(const float* source, int16_t* destination, size_t frames, int channels,
                         uint64_t firstFrame, bool dither);

}  // namespace mixotron::platform
