#pragma once

#include "mixer/screen/scope_painter.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace mixotron {

// Hands the beat display's pictures from the display thread to the user-interface
// thread without a lock and without tearing: three pictures, one being drawn, one
// being shown and the newest finished one in between, exchanged by one atomic word.
// The display thread never waits for the screen, and the screen always shows a
// whole picture.
class ScopePictureExchange {
 public:
  ScopePictureExchange();
  ScopePictureExchange(const ScopePictureExchange&) = delete;
  ScopePictureExchange& operator=(const ScopePictureExchange&) = delete;

  // Display thread: the picture to draw next, then publish it.
  uint16_t* drawingPicture() { return pictures_[drawing_].data(); }
  void publish();

  // User-interface thread: the newest published picture (all background before
  // the first). Valid until the next call.
  const uint16_t* newestPicture();

 private:
  static constexpr int kFreshBit = 4;
  static constexpr int kIndexMask = 3;

  std::array<std::vector<uint16_t>, 3> pictures_;
  int drawing_ = 0;              // display thread only
  int showing_ = 1;              // user-interface thread only
  std::atomic<int> between_{2};  // index of the picture in between, with kFreshBit
};

}  // namespace mixotron
