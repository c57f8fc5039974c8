#pragma once

#include <cstdint>

namespace mixotron::platform {

// Sees every chunk a device plays, on the device's sound thread (or ALSA feeder):
// it must neither block nor allocate. Tests record with it what would be heard;
// the set recorder takes the master from it.
class PlaybackListener {
 public:
  virtual ~PlaybackListener() = default;
  virtual void played(const int16_t* samples, int frames, int channels) = 0;
};

}  // namespace mixotron::platform
