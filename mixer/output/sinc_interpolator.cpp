#include "mixer/output/sinc_interpolator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace mixotron {

namespace {

// Kaiser window shape: 9.5 keeps the error on a 1 kHz tone far below what 16-bit
// samples can carry while the 32 taps still pass everything up to about 18 kHz.
constexpr double kKaiserBeta = 9.5;

// Modified Bessel function of the first kind, order 0, by its power series.
double besselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  const double quarterSquare = x * x / 4.0;
  for (int k = 1; k < 64 && term > sum * 1e-17; ++k) {
    term *= quarterSquare / (static_cast<double>(k) * k);
    sum += term;
  }
  return sum;
}

// The windowed sinc at `t` frames from the computed point; zero from kHalfTaps on.
double windowedSinc(double t) {
  constexpr double half = SincInterpolator::kHalfTaps;
  if (std::abs(t) >= half) return 0.0;
  if (t == 0.0) return 1.0;
  const double x = std::numbers::pi * t;
  const double ratio = t / half;
  return std::sin(x) / x * besselI0(kKaiserBeta * std::sqrt(1.0 - ratio * ratio)) /
         besselI0(kKaiserBeta);
}

// Row f holds the weights of taps 0 (oldest) .. 31 (newest) for the point
// f / 4096 frames before the frame 15 behind the newest. Each row sums to one, so
// a steady level passes unchanged; row 0 is the single 1 of a whole frame.
std::vector<float> buildTable() {
  constexpr int taps = SincInterpolator::kTaps;
  std::vector<float> table(static_cast<size_t>(SincInterpolator::kFractions) * taps, 0.0f);
  table[SincInterpolator::kHalfTaps] = 1.0f;
  for (int f = 1; f < SincInterpolator::kFractions; ++f) {
    const double fraction = static_cast<double>(f) / SincInterpolator::kFractions;
    double weights[taps];
    double sum = 0.0;
    for (int m = 0; m < taps; ++m) {
      weights[m] = windowedSinc(SincInterpolator::kHalfTaps - m - fraction);
      sum += weights[m];
    }
    float* row = &table[static_cast<size_t>(f) * taps];
    for (int m = 0; m < taps; ++m) row[m] = static_cast<float>(weights[m] / sum);
  }
  return table;
}

const std::vector<float>& sharedTable() {
  static const std::vector<float> table = buildTable();
  return table;
}

int16_t toSample(float value) {
  const float rounded = value >= 0.0f ? value + 0.5f : value - 0.5f;
  return static_cast<int16_t>(std::clamp(static_cast<int>(rounded), -32768, 32767));
}

}  // namespace

SincInterpolator::SincInterpolator() : table_(sharedTable().data()) {}

const float* SincInterpolator::coefficients(int fraction) {
  return sharedTable().data() + static_cast<size_t>(fraction) * kTaps;
}

void SincInterpolator::restart(const int16_t* frame) {
  std::fill(std::begin(left_), std::end(left_), static_cast<float>(frame[0]));
  std::fill(std::begin(right_), std::end(right_), static_cast<float>(frame[1]));
}

void SincInterpolator::push(const int16_t* frame) {
  newest_ = newest_ + 1 == kCapacity ? 0 : newest_ + 1;
  left_[newest_] = left_[newest_ + kCapacity] = frame[0];
  right_[newest_] = right_[newest_ + kCapacity] = frame[1];
}

void SincInterpolator::pushMany(const int16_t* frames, int count) {
  const int kept = std::min(count, kCapacity);
  for (int i = count - kept; i < count; ++i) push(frames + 2 * i);
}

void SincInterpolator::compute(int behind, int16_t* out) const {
  const int whole = std::min(behind / kFractions, kMaxWholeBehind);
  const float* weights = table_ + static_cast<size_t>(behind % kFractions) * kTaps;
  // The oldest tap, in the second copy so the run never starts before the array.
  const int first = newest_ + kCapacity - whole - (kTaps - 1);
  const float* left = left_ + first;
  const float* right = right_ + first;
  float sumLeft = 0.0f;
  float sumRight = 0.0f;
  for (int m = 0; m < kTaps; ++m) {
    sumLeft += weights[m] * left[m];
    sumRight += weights[m] * right[m];
  }
  out[0] = toSample(sumLeft);
  out[1] = toSample(sumRight);
}

}  // namespace mixotron
