#include "mixer/deck/spectrum_transform.h"

#include <cmath>
#include <numbers>

namespace mixotron {

SpectrumTransform::SpectrumTransform(int size)
    : size_(size),
      half_(size / 2),
      bitReversed_(half_),
      twiddles_(half_ / 2),
      splitTurns_(half_),
      work_(half_) {
  int bits = 0;
  while ((1 << bits) < half_) ++bits;
  for (int i = 0; i < half_; ++i) {
    int reversed = 0;
    for (int b = 0; b < bits; ++b) reversed |= ((i >> b) & 1) << (bits - 1 - b);
    bitReversed_[i] = reversed;
  }
  for (int k = 0; k < half_ / 2; ++k) {
    const double angle = -2.0 * std::numbers::pi * k / half_;
    twiddles_[k] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
  }
  for (int k = 0; k < half_; ++k) {
    const double angle = -2.0 * std::numbers::pi * k / size_;
    splitTurns_[k] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
  }
}

void SpectrumTransform::transformHalf() {
  for (int length = 2; length <= half_; length *= 2) {
    const int step = half_ / length;
    const int middle = length / 2;
    for (int start = 0; start < half_; start += length) {
      for (int j = 0; j < middle; ++j) {
        const std::complex<float> odd = work_[start + j + middle] * twiddles_[j * step];
        const std::complex<float> even = work_[start + j];
        work_[start + j] = even + odd;
        work_[start + j + middle] = even - odd;
      }
    }
  }
}

void SpectrumTransform::magnitudes(const float* in, float* out) {
  // Even samples as the real part, odd ones as the imaginary part.
  for (int i = 0; i < half_; ++i) {
    work_[bitReversed_[i]] = {in[2 * i], in[2 * i + 1]};
  }
  transformHalf();
  // Split: X[k] = E[k] + e^{-2 pi i k / N} O[k], with E and O recovered from the
  // transform Z of the packed signal through its conjugate symmetry.
  for (int k = 0; k < half_; ++k) {
    const std::complex<float> z = work_[k];
    const std::complex<float> mirror = std::conj(work_[(half_ - k) & (half_ - 1)]);
    const std::complex<float> even = 0.5f * (z + mirror);
    const std::complex<float> odd = std::complex<float>(0.0f, -0.5f) * (z - mirror);
    const std::complex<float> x = even + splitTurns_[k] * odd;
    out[k] = std::sqrt(x.real() * x.real() + x.imag() * x.imag());
  }
}

}  // namespace mixotron
