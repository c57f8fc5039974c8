#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mixotron::testing {

// The frequency in Hz of a steady tone in one channel of interleaved stereo
// frames (`first` to `first + count`), from the time between its first and last
// rising zero crossing, each placed between samples by linear interpolation.
// 0 when fewer than two crossings are found.
inline double toneFrequency(const std::vector<int16_t>& played, size_t first, size_t count,
                            int channel) {
  double firstCrossing = -1;
  double lastCrossing = -1;
  int crossings = 0;
  for (size_t i = first + 1; i < first + count && 2 * i + 1 < played.size(); ++i) {
    const double before = played[2 * (i - 1) + channel];
    const double now = played[2 * i + channel];
    if (before < 0 && now >= 0) {
      const double at = static_cast<double>(i - 1) + (-before) / (now - before);
      if (crossings == 0) firstCrossing = at;
      lastCrossing = at;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * 44100.0 / (lastCrossing - firstCrossing);
}

}  // namespace mixotron::testing
