#include "mixer/browser/runtime_random.h"

#include <cstdint>

namespace mixotron {

namespace {
// The C runtime starts every program from this state.
constexpr uint32_t kStartState = 1;
uint32_t state = kStartState;
}  // namespace

int runtimeRandom() {
  state = state * 214013u + 2531011u;  // wraps modulo 2^32, as the runtime does
  return static_cast<int>((state >> 16) & 0x7fffu);
}

void resetRuntimeRandom() { state = kStartState; }

}  // namespace mixotron
