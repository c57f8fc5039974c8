#pragma once

#include "mixer/output/device_buffer_output.h"

namespace mixotron {

// A deck on one stereo buffer of one device: the one-card configuration (both
// decks on the card) and two cards with a mixing table (one deck per card). A
// late write is cut so the rest plays at its time. No headphone path.
class StereoBufferOutput : public DeviceBufferOutput {
 public:
  StereoBufferOutput(platform::SoundDevice& device, std::string& fatalMessage);
};

}  // namespace mixotron
