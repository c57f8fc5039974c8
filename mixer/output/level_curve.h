#pragma once

namespace mixotron {

// The volume, in hundredths of a decibel, that a master or headphone level 0..256
// gives a sound buffer: a parabola from 0 at 256 down to -5906 at 2, so the upper
// half of a fader's travel is where the ear hears the change; below 2, silence.
// (The direct-hardware outputs scale samples by level / 256 instead.)
constexpr int bufferVolumeForLevel(int level) {
  if (level < 2) return -10000;
  return ((level - 256) * (256 - level) * 6000) / 65536;
}

}  // namespace mixotron
