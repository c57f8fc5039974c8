#pragma once

#include "mixer/output/device_buffer_output.h"

namespace mixotron {

// A deck on one speaker pair of a four-speaker card, for one input of an external
// mixing table: left samples to a mono buffer at the left, right samples to one at
// the right, both at depth z (+1 the front pair, -1 the rear pair). Late frames
// are written where they fall. Both buffers are kept on the same cursors, so both
// channels are written and silenced at the same places.
class SurroundPairOutput : public DeviceBufferOutput {
 public:
  SurroundPairOutput(platform::SoundDevice& device, int depth, std::string& fatalMessage);

 protected:
  void alignCursors() override;
};

}  // namespace mixotron
