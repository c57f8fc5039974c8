#include "mixer/output/surround_quad_output.h"

namespace mixotron {

SurroundQuadOutput::SurroundQuadOutput(platform::SoundDevice& device, int masterDepth,
                                       std::string& fatalMessage)
    : DeviceBufferOutput(false, fatalMessage) {
  struct Placement {
    int x;
    int z;
    Path path;
  };
  const Placement placements[] = {{-1, masterDepth, Path::kMaster},
                                  {+1, masterDepth, Path::kMaster},
                                  {-1, -masterDepth, Path::kHeadphone},
                                  {+1, -masterDepth, Path::kHeadphone}};
  bool failed = false;
  for (const Placement& placement : placements) {
    // After the first failure no further buffer is created.
    if (failed) {
      addEmptySlot(placement.x < 0 ? Feed::kLeft : Feed::kRight, placement.path);
    } else {
      failed = !addPlacedMonoBuffer(device, placement.x, placement.z, placement.path);
    }
  }
  setLockOrder({0, 1, 2, 3});
}

}  // namespace mixotron
