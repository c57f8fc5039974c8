#pragma once

#include <atomic>
#include <cstdint>

namespace mixotron::platform {

// Sample memory that one thread fills while another plays it: the engine thread
// writes a device ring ahead of the device while the sound thread reads it, and
// now and then the two meet at the same frames (a late write, silencing the whole
// ring). Each sample is therefore accessed as a relaxed atomic: on x86-64 that is
// the same plain 16-bit move, and the meeting costs at worst a click, never
// undefined behaviour.
inline void storeSample(int16_t& at, int16_t value) {
  std::atomic_ref<int16_t>(at).store(value, std::memory_order_relaxed);
}

inline int16_t loadSample(const int16_t& at) {
  // atomic_ref needs a mutable object; the load does not modify it.
  return std::atomic_ref<int16_t>(const_cast<int16_t&>(at)).load(std::memory_order_relaxed);
}

}  // namespace mixotron::platform
