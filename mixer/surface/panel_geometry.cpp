#include "mixer/surface/panel_geometry.h"

#include "mixer/surface/deck_panel_layout.h"

#include <cmath>
#include <numbers>

namespace mixotron {

PixelPoint platterHandEnd(float position) {
  const double angle = position * 2.0 * std::numbers::pi;
  if (angle < 0) return {kPlatterHandLength, kPlatterHandLength};
  return {kPlatterHandLength + static_cast<int>(kPlatterHandLength * std::sin(angle)),
          kPlatterHandLength - static_cast<int>(kPlatterHandLength * std::cos(angle))};
}

PixelPoint pitchMarkerTopLeft(int deck, int pitch) {
  const double angle = (4506 - pitch) * 0.0018 - 0.95;
  const double across = 120 * std::cos(angle);
  const int x = static_cast<int>(deck == 0 ? 132 + across : 652 - across);
  return {x, static_cast<int>(135 - 120 * std::sin(angle))};
}

PixelPoint padMarkerTopLeft(int level0, int level1) {
  return {(level1 - level0 + 256) * 122 / 512 + 333, (512 - level0 - level1) * 122 / 512 + 78};
}

PixelPoint mixingTableRingCentre(int level0, int level1) {
  return {(level1 - level0 + 256) * 122 / 512 + 338, (512 - level0 - level1) * 122 / 512 + 83};
}

}  // namespace mixotron
