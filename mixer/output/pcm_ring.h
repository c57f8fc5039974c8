#pragma once

#include "mixer/output/sound_failure_messages.h"
#include "platform/pcm_device.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>

namespace mixotron {

// Gives a card the stereo ring of `frames` frames it will play endlessly: the
// ring is allocated silent, the card kept in `attached`. On failure `fatalMessage`
// takes the text the direct outputs report and the result is false.
inline bool attachPcmRing(std::unique_ptr<platform::PcmDevice> device, int frames,
                          std::unique_ptr<int16_t[]>& ring,
                          std::unique_ptr<platform::PcmDevice>& attached,
                          std::string& fatalMessage) {
  ring.reset(new (std::nothrow) int16_t[static_cast<size_t>(frames) * 2]());
  if (!ring) {
    fatalMessage = kNotEnoughMemoryMessage;
    return false;
  }
  if (!device) {
    fatalMessage = kSoundCardUnavailableMessage;
    return false;
  }
  attached = std::move(device);
  if (!attached->prepare(ring.get(), frames)) {
    fatalMessage = kSoundDriverOutOfMemoryMessage;
    return false;
  }
  return true;
}

}  // namespace mixotron
