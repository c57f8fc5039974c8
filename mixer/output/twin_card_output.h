#pragma once

#include "mixer/output/device_buffer_output.h"

namespace mixotron {

// A deck on two cards without a mixing table: the same frames go to a stereo
// buffer on card 1, at the master level, and to one on card 2, at the headphone
// level, so card 2 carries what the DJ cues. The deck's position is counted on
// card 1; a late write is cut on both.
class TwinCardOutput : public DeviceBufferOutput {
 public:
  TwinCardOutput(platform::SoundDevice& masterCard, platform::SoundDevice& headphoneCard,
                 std::string& fatalMessage);
};

}  // namespace mixotron
