#include "tests/surface/kick_onsets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace mixotron::testing {

namespace {

// The kick sweeps from 150 Hz down; the hi-hat lies above 6 kHz.
constexpr double kLowPassHz = 250.0;
// The energy is averaged over 5 ms, a little under one period of the kick's start.
constexpr size_t kAverageFrames = 220;
// A kick starts where the envelope first passes this share of the loudest one.
constexpr double kRiseShare = 0.3;
// After a kick, no other starts for this long (a beat is 476 ms or more here).
constexpr size_t kHoldOffFrames = 44100 / 5;

std::vector<double> lowPassedMagnitude(const std::vector<int16_t>& played, size_t first,
                                       size_t last) {
  const double alpha = 1.0 - std::exp(-2.0 * std::numbers::pi * kLowPassHz / 44100.0);
  std::vector<double> magnitude;
  magnitude.reserve(last - first);
  double smoothed = 0;
  for (size_t frame = first; frame < last; ++frame) {
    const double mono = (played[2 * frame] + played[2 * frame + 1]) / 2.0;
    smoothed += alpha * (mono - smoothed);
    magnitude.push_back(std::abs(smoothed));
  }
  return magnitude;
}

std::vector<double> movingAverage(const std::vector<double>& values) {
  std::vector<double> averaged(values.size(), 0.0);
  double sum = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    sum += values[i];
    if (i >= kAverageFrames) sum -= values[i - kAverageFrames];
    averaged[i] = sum / kAverageFrames;
  }
  return averaged;
}

}  // namespace

std::vector<double> kickOnsets(const std::vector<int16_t>& played, size_t first, size_t last) {
  last = std::min(last, played.size() / 2);
  if (first >= last) return {};
  const std::vector<double> envelope = movingAverage(lowPassedMagnitude(played, first, last));
  const double loudest = *std::max_element(envelope.begin(), envelope.end());
  std::vector<double> onsets;
  if (loudest <= 0) return onsets;
  const double threshold = kRiseShare * loudest;
  size_t heldUntil = 0;
  for (size_t i = 1; i < envelope.size(); ++i) {
    if (i < heldUntil || envelope[i - 1] >= threshold || envelope[i] < threshold) continue;
    // Between the two envelope values, where the threshold was crossed.
    const double fraction = (threshold - envelope[i - 1]) / (envelope[i] - envelope[i - 1]);
    onsets.push_back(static_cast<double>(first + i - 1) + fraction);
    heldUntil = i + kHoldOffFrames;
  }
  return onsets;
}

PhaseError phaseError(const std::vector<double>& a, const std::vector<double>& b, double window) {
  PhaseError error;
  double sum = 0;
  for (double kick : a) {
    double nearest = window;
    for (double other : b) nearest = std::min(nearest, std::abs(other - kick));
    if (nearest >= window) continue;
    const double ms = nearest / kFramesPerMs;
    sum += ms;
    error.maxMs = std::max(error.maxMs, ms);
    ++error.pairs;
  }
  if (error.pairs > 0) error.meanMs = sum / error.pairs;
  return error;
}

PhaseError phaseErrorBetween(const std::vector<int16_t>& a, const std::vector<int16_t>& b,
                             size_t first, size_t last, double beatFrames) {
  const auto margin = static_cast<size_t>(beatFrames);
  const size_t from = first > margin ? first - margin : 0;
  std::vector<double> kicks = kickOnsets(a, from, last + margin);
  std::erase_if(kicks, [&](double kick) {
    return kick < static_cast<double>(first) || kick >= static_cast<double>(last);
  });
  return phaseError(kicks, kickOnsets(b, from, last + margin), beatFrames / 2);
}

}  // namespace mixotron::testing
