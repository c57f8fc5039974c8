#include "mixer/output/twin_card_output.h"

namespace mixotron {

TwinCardOutput::TwinCardOutput(platform::SoundDevice& masterCard,
                               platform::SoundDevice& headphoneCard, std::string& fatalMessage)
    : DeviceBufferOutput(true, fatalMessage) {
  // Each card gets its buffer even when the other's failed; the message stands.
  addStereoBuffer(masterCard, Path::kMaster);
  addStereoBuffer(headphoneCard, Path::kHeadphone);
  setLockOrder({1, 0});
}

}  // namespace mixotron
