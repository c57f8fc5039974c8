#pragma once

#include <complex>
#include <vector>

namespace mixotron {

// Magnitude spectrum of a fixed-size block of real samples: a radix-2 transform
// of half the size on the even and odd samples as one complex signal, then split.
// Every table is made with the object; magnitudes() allocates nothing.
class SpectrumTransform {
 public:
  // `size` must be a power of two, at least 4.
  explicit SpectrumTransform(int size);

  int size() const { return size_; }
  // out[k] = |X[k]| for k = 0 .. size / 2 - 1 of the `size` samples at `in`.
  void magnitudes(const float* in, float* out);

 private:
  void transformHalf();

  int size_;
  int half_;
  std::vector<int> bitReversed_;                 // half_ entries
  std::vector<std::complex<float>> twiddles_;    // half_ / 2: exp(-2 pi i k / half_)
  std::vector<std::complex<float>> splitTurns_;  // half_: exp(-2 pi i k / size_)
  std::vector<std::complex<float>> work_;        // half_
};

}  // namespace mixotron
