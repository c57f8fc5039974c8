#pragma once

// Measuring how clean a played sine is: the best-fitting sine of a known frequency
// (plus a DC offset) is taken out, and what is left (distortion, aliasing, noise)
// is given against the sine's power, in dB: THD+N. Shared by the pitch tests and
// the pitch quality benchmark.

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace mixotron::testing {

// Residual power over sine power, in dB, for `samples` against a sine of
// `cyclesPerSample` with the amplitude, phase and offset that fit best.
inline double sineResidualDb(const std::vector<double>& samples, double cyclesPerSample) {
  // Least squares on cos, sin and 1: solve the 3x3 normal equations.
  const double w = 2.0 * std::numbers::pi * cyclesPerSample;
  std::array<std::array<double, 4>, 3> m{};
  for (size_t n = 0; n < samples.size(); ++n) {
    const std::array<double, 3> basis = {std::cos(w * static_cast<double>(n)),
                                         std::sin(w * static_cast<double>(n)), 1.0};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) m[r][c] += basis[r] * basis[c];
      m[r][3] += basis[r] * samples[n];
    }
  }
  for (int p = 0; p < 3; ++p) {
    for (int r = p + 1; r < 3; ++r) {
      const double factor = m[r][p] / m[p][p];
      for (int c = p; c < 4; ++c) m[r][c] -= factor * m[p][c];
    }
  }
  std::array<double, 3> x{};
  for (int r = 2; r >= 0; --r) {
    double sum = m[r][3];
    for (int c = r + 1; c < 3; ++c) sum -= m[r][c] * x[c];
    x[r] = sum / m[r][r];
  }
  double sinePower = 0.0;
  double residualPower = 0.0;
  for (size_t n = 0; n < samples.size(); ++n) {
    const double sine =
        x[0] * std::cos(w * static_cast<double>(n)) + x[1] * std::sin(w * static_cast<double>(n));
    const double residual = samples[n] - sine - x[2];
    sinePower += sine * sine;
    residualPower += residual * residual;
  }
  return 10.0 * std::log10(residualPower / sinePower);
}

// The same with the frequency refined around `cyclesPerSample` (relative
// `tolerance`), for a peer program whose exact output rate is not ours to know.
inline double refinedSineResidualDb(const std::vector<double>& samples, double cyclesPerSample,
                                    double tolerance) {
  double low = cyclesPerSample * (1.0 - tolerance);
  double high = cyclesPerSample * (1.0 + tolerance);
  const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
  for (int i = 0; i < 40; ++i) {
    const double a = high - golden * (high - low);
    const double b = low + golden * (high - low);
    if (sineResidualDb(samples, a) < sineResidualDb(samples, b)) {
      high = b;
    } else {
      low = a;
    }
  }
  return sineResidualDb(samples, (low + high) / 2.0);
}

// One channel of interleaved stereo frames, from frame `first` on, as numbers.
inline std::vector<double> channelOf(const std::vector<int16_t>& interleaved, int channel,
                                     size_t first = 0) {
  std::vector<double> samples;
  for (size_t i = 2 * first + static_cast<size_t>(channel); i < interleaved.size(); i += 2) {
    samples.push_back(interleaved[i]);
  }
  return samples;
}

}  // namespace mixotron::testing
