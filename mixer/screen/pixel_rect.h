#pragma once

namespace mixotron {

// A rectangle of whole pixels: left and top inclusive, right and bottom exclusive,
// as the skin's places are given. Needs no Qt, so the layout tables and the
// geometry that uses them are tested without a window system.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  constexpr int width() const { return right - left; }
  constexpr int height() const { return bottom - top; }
  constexpr bool contains(int x, int y) const {
    return x >= left && x < right && y >= top && y < bottom;
  }
  constexpr PixelRect movedBy(int dx, int dy) const {
    return {left + dx, top + dy, right + dx, bottom + dy};
  }
  constexpr bool operator==(const PixelRect&) const = default;
};

struct PixelPoint {
  int x = 0;
  int y = 0;
  constexpr bool operator==(const PixelPoint&) const = default;
};

}  // namespace mixotron
