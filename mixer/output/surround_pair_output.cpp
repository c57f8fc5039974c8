#include "mixer/output/surround_pair_output.h"

namespace mixotron {

namespace {
// Half the ring: a cursor ahead of the other by less than this is the later one.
constexpr int kHalfRing = SoundOutput::kRingFrames / 2;
}  // namespace

SurroundPairOutput::SurroundPairOutput(platform::SoundDevice& device, int depth,
                                       std::string& fatalMessage)
    : DeviceBufferOutput(false, fatalMessage) {
  if (addPlacedMonoBuffer(device, -1, depth, Path::kMaster)) {
    addPlacedMonoBuffer(device, +1, depth, Path::kMaster);
  } else {
    addEmptySlot(Feed::kRight, Path::kMaster);  // nothing more is created after a failure
  }
  setLockOrder({0, 1});
}

void SurroundPairOutput::alignCursors() {
  Slot& left = slot(0);
  Slot& right = slot(1);
  const int lead = left.writeCursor - right.writeCursor;
  if (lead > 0 && lead < kHalfRing) {
    right.writeCursor = left.writeCursor;
    right.playCursor = left.playCursor;
  } else {
    left.writeCursor = right.writeCursor;
    left.playCursor = right.playCursor;
  }
}

}  // namespace mixotron
