#include "mixer/screen/scope_painter.h"

#include <algorithm>

namespace mixotron {

namespace {

int clampedHeight(int height) { return std::clamp(height, 0, kScopeMaxHeight); }

// Paints `count` pixels of `colour` upwards from `pixel`, one row per pixel; returns
// where the next pixel above would go.
uint16_t* paintRun(uint16_t* pixel, int count, uint16_t colour, int rowWords) {
  for (int i = 0; i < count; ++i) {
    *pixel = colour;
    pixel -= rowWords;
  }
  return pixel;
}

}  // namespace

void paintScope(const int others[kScopeColumns], const int active[kScopeColumns], uint16_t* picture,
                int rowWords) {
  std::fill(picture, picture + rowWords * kScopeRows, SCOPE_BACKGROUND);
  uint16_t* bottomRow = picture + rowWords * (kScopeRows - 1);
  for (int column = 0; column < kScopeColumns; ++column) {
    const int a = clampedHeight(others[column]);
    const int b = clampedHeight(active[column]);
    uint16_t* pixel = bottomRow + column;
    if (a >= b) {
      pixel = paintRun(pixel, b, SCOPE_BOTH, rowWords);
      paintRun(pixel, a - b, SCOPE_OTHER_ABOVE, rowWords);
    } else {
      pixel = paintRun(pixel, a, SCOPE_BOTH, rowWords);
      paintRun(pixel, b - a, SCOPE_ACTIVE_ABOVE, rowWords);
    }
  }
}

}  // namespace mixotron
