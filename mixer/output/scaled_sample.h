#pragma once

#include <cstdint>

namespace mixotron {

// A sample at a level 0..256 for the outputs that apply the level while writing:
// multiplied by level / 256 and truncated toward zero, so 256 keeps it and 0 is
// silence.
inline int16_t scaleSample(int16_t sample, int level) {
  return level == 256 ? sample : static_cast<int16_t>(sample * level / 256);
}

}  // namespace mixotron
