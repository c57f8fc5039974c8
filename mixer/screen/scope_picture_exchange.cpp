#include "mixer/screen/scope_picture_exchange.h"

namespace mixotron {

ScopePictureExchange::ScopePictureExchange() {
  for (std::vector<uint16_t>& picture : pictures_) {
    picture.assign(kScopePictureWords, SCOPE_BACKGROUND);
  }
}

void ScopePictureExchange::publish() {
  drawing_ = between_.exchange(drawing_ | kFreshBit, std::memory_order_acq_rel) & kIndexMask;
}

const uint16_t* ScopePictureExchange::newestPicture() {
  if (between_.load(std::memory_order_relaxed) & kFreshBit) {
    showing_ = between_.exchange(showing_, std::memory_order_acq_rel) & kIndexMask;
  }
  return pictures_[showing_].data();
}

}  // namespace mixotron
