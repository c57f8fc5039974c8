#pragma once

#include "mixer/output/device_buffer_output.h"

namespace mixotron {

// A deck on all four speakers of a four-speaker card without a mixing table: the
// master pair at depth z at the master level, the headphone pair at depth -z at
// the headphone level, each channel on its own mono buffer. Late frames are
// written where they fall, and the four buffers' cursors are read as they are.
class SurroundQuadOutput : public DeviceBufferOutput {
 public:
  SurroundQuadOutput(platform::SoundDevice& device, int masterDepth, std::string& fatalMessage);
};

}  // namespace mixotron
