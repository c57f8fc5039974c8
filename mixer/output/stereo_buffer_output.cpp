#include "mixer/output/stereo_buffer_output.h"

namespace mixotron {

StereoBufferOutput::StereoBufferOutput(platform::SoundDevice& device, std::string& fatalMessage)
    : DeviceBufferOutput(true, fatalMessage) {
  addStereoBuffer(device, Path::kMaster);
  setLockOrder({0});
}

}  // namespace mixotron
