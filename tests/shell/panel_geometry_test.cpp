#include "mixer/surface/panel_geometry.h"

#include <gtest/gtest.h>

namespace mixotron {
namespace {

TEST(PanelGeometry, PitchMarkerRunsDownTheArcFromMinusToPlusTenPercent) {
  struct Case {
    int pitch;
    PixelPoint deck0;
    PixelPoint deck1;
  } cases[] = {
      {3686, {235, 74}, {548, 74}},    // -10 %: near the top of the arc
      {4096, {249, 160}, {534, 160}},  // normal speed
      {4506, {201, 232}, {582, 232}},  // +10 %: near the bottom
      {3700, {237, 77}, {546, 77}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    EXPECT_EQ(pitchMarkerTopLeft(0, c.pitch), c.deck0);
    EXPECT_EQ(pitchMarkerTopLeft(1, c.pitch), c.deck1);
  }
}

TEST(PanelGeometry, PadMarkerSitsAtTheCornerOfTheLevels) {
  EXPECT_EQ(padMarkerTopLeft(256, 256), (PixelPoint{394, 78}));  // both full: top
  EXPECT_EQ(padMarkerTopLeft(0, 0), (PixelPoint{394, 200}));     // both silent: bottom
  EXPECT_EQ(padMarkerTopLeft(256, 0), (PixelPoint{333, 139}));   // deck 0 alone: left
  EXPECT_EQ(padMarkerTopLeft(0, 256), (PixelPoint{455, 139}));   // deck 1 alone: right
  EXPECT_EQ(mixingTableRingCentre(128, 128), (PixelPoint{399, 144}));
}

TEST(PanelGeometry, PlatterHandTurnsClockwiseFromTheTop) {
  struct Case {
    float position;
    PixelPoint end;
  } cases[] = {
      {-1.0f, {73, 73}},  // no track: no hand
      {0.0f, {73, 0}},   {0.125f, {124, 22}}, {0.25f, {146, 73}},
      {0.5f, {73, 146}}, {0.75f, {0, 73}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(platterHandEnd(c.position), c.end);
  }
}

}  // namespace
}  // namespace mixotron
