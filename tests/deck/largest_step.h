#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace mixotron::testing {

// The largest change from one sample to the next in frames `first`..`first+count`
// of a channel of interleaved stereo frames: a click shows as a step far above a
// steady tone's own.
inline int largestStep(const std::vector<int16_t>& played, size_t first, size_t count,
                       int channel) {
  int largest = 0;
  for (size_t i = first + 1; i < first + count && 2 * i + 1 < played.size(); ++i) {
    largest = std::max(largest, std::abs(played[2 * i + channel] - played[2 * (i - 1) + channel]));
  }
  return largest;
}

}  // namespace mixotron::testing
