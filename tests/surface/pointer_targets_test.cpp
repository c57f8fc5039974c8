#include "mixer/surface/pointer_targets.h"

#include "mixer/screen/screen_regions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

namespace mixotron {
namespace {

// The round buttons' hit circles (panel coordinates), by button index.
struct HitCircle {
  int x;
  int y;
  int radius;
};
constexpr HitCircle kButtonCircles[14] = {
    {262, 260, 29}, {285, 207, 16}, {299, 170, 16}, {300, 130, 16}, {292, 92, 16},
    {329, 103, 16}, {324, 45, 29},  {539, 260, 29}, {516, 207, 16}, {502, 170, 16},
    {501, 130, 16}, {509, 92, 16},  {472, 103, 16}, {477, 45, 29},
};

// Deck 1's arc mirrors deck 0's around x = 400.
int mirrored(int x) { return 800 - x; }

TEST(PointerTargetsTest, PitchArcClampsJustBeyondItsEndsAndIgnoresFurtherOut) {
  struct Case {
    int x;
    int panelY;
    std::optional<int> pitch;  // deck 0's result
  };
  const Case cases[] = {
      {240, 85, 3686},           // the upper end itself
      {250, 79, 3686},           // 3685: clamped
      {234, 79, 3686},           // 3646: the last clamped value
      {244, 72, std::nullopt},   // 3645: beyond the end
      {193, 27, std::nullopt},   // 3343: far beyond
      {212, 244, 4506},          // the lower end itself
      {214, 247, 4506},          // 4507: clamped
      {201, 243, 4506},          // 4546: the last clamped value
      {199, 240, std::nullopt},  // 4547: beyond the end
      {193, 244, std::nullopt},  // 4582: far beyond
      {257, 168, 4095},          // near the middle of the arc
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pitchFromArc(0, c.x, c.panelY), c.pitch) << c.x << "," << c.panelY;
    EXPECT_EQ(pitchFromArc(1, mirrored(c.x), c.panelY), c.pitch) << c.x << "," << c.panelY;
    // All of these lie on the ring, so a click reaches the arc.
    EXPECT_EQ(hitPanel(c.x, c.panelY).kind, PanelHit::PitchArc) << c.x << "," << c.panelY;
    EXPECT_EQ(hitPanel(mirrored(c.x), c.panelY).deck, 1) << c.x << "," << c.panelY;
  }
}

TEST(PointerTargetsTest, PitchMarkerFollowsThePointerAlongTheArc) {
  // The marker of a pitch p is centred at angle (4506 - p) x 0.0018 - 0.95 on a
  // circle of radius 120; a click on it must ask for p again, within the pixel
  // rounding (one pixel is about 4.6 pitch units there).
  for (int pitch = 3686; pitch <= 4506; pitch += 41) {
    const double angle = (4506 - pitch) * 0.0018 - 0.95;
    const int panelY = static_cast<int>(std::lround(143 - 120 * std::sin(angle)));
    const int x0 = static_cast<int>(std::lround(140 + 120 * std::cos(angle)));
    const int x1 = static_cast<int>(std::lround(660 - 120 * std::cos(angle)));
    ASSERT_TRUE(pitchFromArc(0, x0, panelY).has_value()) << pitch;
    ASSERT_TRUE(pitchFromArc(1, x1, panelY).has_value()) << pitch;
    EXPECT_NEAR(*pitchFromArc(0, x0, panelY), pitch, 10);
    EXPECT_NEAR(*pitchFromArc(1, x1, panelY), pitch, 10);
    EXPECT_EQ(hitPanel(x0, panelY).kind, PanelHit::PitchArc) << pitch;
    EXPECT_EQ(hitPanel(x1, panelY).kind, PanelHit::PitchArc) << pitch;
  }
}

TEST(PointerTargetsTest, PitchDragFarFromTheRingFollowsTheAngle) {
  // Level with the arc's centre: angle 0, whatever the distance.
  EXPECT_EQ(pitchFromArc(0, 400, 143), 3978);
  EXPECT_EQ(pitchFromArc(0, 700, 143), 3978);
  EXPECT_EQ(pitchFromArc(1, 400, 143), 3978);
  EXPECT_EQ(pitchFromArc(1, 0, 143), 3978);
}

TEST(PointerTargetsTest, PadLevelsAtCornersCentreAndBeyond) {
  struct Case {
    int x;
    int y;  // screen coordinates
    int level0;
    int level1;
  };
  const Case cases[] = {
      {325, 444, 256, 0},    // the far left corner: deck 0 alone
      {399, 370, 256, 256},  // the top corner: both full
      {473, 445, 0, 256},    // the right corner: deck 1 alone
      {399, 518, 0, 0},      // the bottom corner: both silent
      {399, 444, 128, 128},  // the centre
      {380, 420, 218, 138},  // somewhere in between
      {0, 444, 256, 0},      // the pointer left the pad: levels stay at their limits
      {399, 0, 256, 256},   // far above the top corner
      {400, 599, 0, 0},
  };
  for (const Case& c : cases) {
    const PadLevels levels = padLevelsAt(c.x, c.y);
    EXPECT_EQ(levels.level0, c.level0) << c.x << "," << c.y;
    EXPECT_EQ(levels.level1, c.level1) << c.x << "," << c.y;
  }
}

TEST(PointerTargetsTest, PlatterSeekGoesClockwiseFromTheTop) {
  struct Case {
    int dx;
    int dy;  // from the platter's centre, panel coordinates
    float position;
    float tolerance;
  };
  const Case cases[] = {
      {1, -44, 0.0f, 0.01f},   // just right of the top
      {-1, -44, 1.0f, 0.01f},  // just left of it
      {49, 0, 0.25f, 1e-6f},   // right
      {0, 56, 0.5f, 1e-6f},    // bottom
      {-49, 0, 0.75f, 1e-6f},  // left
      {30, 30, 0.375f, 1e-6f},
  };
  for (int deck = 0; deck < 2; ++deck) {
    const PixelPoint centre = platterCentre(deck);
    for (const Case& c : cases) {
      const auto position = platterSeekPosition(deck, centre.x + c.dx, centre.y + c.dy);
      ASSERT_TRUE(position.has_value()) << deck << ": " << c.dx << "," << c.dy;
      EXPECT_NEAR(*position, c.position, c.tolerance) << deck << ": " << c.dx << "," << c.dy;
    }
    EXPECT_EQ(platterSeekPosition(deck, centre.x, centre.y), std::nullopt);
  }
  EXPECT_GT(*platterSeekPosition(0, 152, 100), 0.0f);
  EXPECT_LT(*platterSeekPosition(0, 150, 100), 1.0f);
  // Straight above the centre is the start, never the end of the track.
  EXPECT_EQ(*platterSeekPosition(0, 151, 100), 0.0f);
  EXPECT_EQ(*platterSeekPosition(1, 647, 80), 0.0f);
}

TEST(PointerTargetsTest, PlatterSeekPointsWhereThePlatterHandPoints) {
  // The hand of position f points at angle 2 pi f, clockwise from the top.
  for (int deck = 0; deck < 2; ++deck) {
    const PixelPoint centre = platterCentre(deck);
    for (float f = 0.05f; f < 0.96f; f += 0.05f) {
      const double angle = 2 * std::numbers::pi * f;
      const int x = centre.x + static_cast<int>(std::lround(60 * std::sin(angle)));
      const int y = centre.y - static_cast<int>(std::lround(60 * std::cos(angle)));
      EXPECT_NEAR(*platterSeekPosition(deck, x, y), f, 0.005f) << deck << ": " << f;
    }
  }
}

TEST(PointerTargetsTest, EveryButtonIsHitAtItsCentreAndOnItsRim) {
  for (int button = 0; button < 14; ++button) {
    const HitCircle& c = kButtonCircles[button];
    const int deck = button < 7 ? 0 : 1;
    const PanelHit centre = hitPanel(c.x, c.y);
    EXPECT_EQ(centre.kind, PanelHit::Button) << button;
    EXPECT_EQ(centre.button, button);
    EXPECT_EQ(centre.deck, deck) << button;
    EXPECT_EQ(kPanelButtons[button].deck, deck) << button;
    // The pressed look is drawn where the button is.
    EXPECT_TRUE(kPanelButtons[button].pressedLook.contains(c.x, c.y)) << button;
    EXPECT_EQ(hitPanel(c.x, c.y - c.radius).button, button) << button;  // on the rim
    EXPECT_NE(hitPanel(c.x + 1, c.y - c.radius).button, button) << button;
    EXPECT_NE(hitPanel(c.x, c.y - c.radius - 1).button, button) << button;
  }
}

TEST(PointerTargetsTest, ButtonActionsFollowTheButtonOrder) {
  const ButtonAction order[7] = {ButtonAction::SelectDeck, ButtonAction::SetCuePoint,
                                 ButtonAction::Cue,        ButtonAction::Pause,
                                 ButtonAction::Play,       ButtonAction::JumpBeat,
                                 ButtonAction::Sync};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(kPanelButtons[i].action, order[i]) << i;
    EXPECT_EQ(kPanelButtons[i + 7].action, order[i]) << i + 7;
  }
  EXPECT_EQ(kPanelButtons[BUTTON_MINIMISE].action, ButtonAction::Minimise);
  EXPECT_EQ(kPanelButtons[BUTTON_CLOSE].action, ButtonAction::Close);
  EXPECT_EQ(kPanelButtons[BUTTON_PITCH_ZERO_0].deck, 0);
  EXPECT_EQ(kPanelButtons[BUTTON_PITCH_ZERO_1].deck, 1);
}

TEST(PointerTargetsTest, PanelAreasInTheirOrderOfTesting) {
  struct Case {
    int x;
    int panelY;
    PanelHit::Kind kind;
    int deck;
    int button;
  };
  const Case cases[] = {
      // The platter overlaps the pitch arc's columns; the platter comes first.
      {210, 144, PanelHit::Platter, 0, -1},
      {590, 144, PanelHit::Platter, 1, -1},
      {151, 71, PanelHit::Platter, 0, -1},
      {151, 70, PanelHit::None, -1, -1},
      // The select button lies partly in the arc's columns.
      {262, 240, PanelHit::Button, 0, 0},
      {156, 20, PanelHit::TempoLock, 0, -1},
      {164, 40, PanelHit::TempoLock, 0, -1},
      {165, 30, PanelHit::None, -1, -1},
      {160, 41, PanelHit::None, -1, -1},
      {634, 20, PanelHit::TempoLock, 1, -1},
      {642, 40, PanelHit::TempoLock, 1, -1},
      {643, 30, PanelHit::None, -1, -1},
      {231, 158, PanelHit::Button, 0, BUTTON_PITCH_ZERO_0},
      {241, 165, PanelHit::Button, 0, BUTTON_PITCH_ZERO_0},
      {558, 158, PanelHit::Button, 1, BUTTON_PITCH_ZERO_1},
      {568, 165, PanelHit::Button, 1, BUTTON_PITCH_ZERO_1},
      // Inside the arc's columns but off the ring: the click ends there.
      {242, 160, PanelHit::PitchArcMiss, 0, -1},
      {250, 10, PanelHit::PitchArcMiss, 0, -1},
      {558, 166, PanelHit::PitchArcMiss, 1, -1},
      {193, 60, PanelHit::PitchArcMiss, 0, -1},
      {607, 60, PanelHit::PitchArcMiss, 1, -1},
      // The pad's diamond, edges included.
      {399, 144, PanelHit::VolumePad, -1, -1},
      {325, 144, PanelHit::VolumePad, -1, -1},
      {324, 144, PanelHit::None, -1, -1},
      {399, 70, PanelHit::VolumePad, -1, -1},
      {399, 69, PanelHit::None, -1, -1},
      {473, 145, PanelHit::VolumePad, -1, -1},
      {474, 145, PanelHit::None, -1, -1},
      {400, 218, PanelHit::VolumePad, -1, -1},
      {400, 219, PanelHit::None, -1, -1},
      {400, 280, PanelHit::None, -1, -1},
  };
  for (const Case& c : cases) {
    const PanelHit hit = hitPanel(c.x, c.panelY);
    EXPECT_EQ(hit.kind, c.kind) << c.x << "," << c.panelY;
    EXPECT_EQ(hit.deck, c.deck) << c.x << "," << c.panelY;
    EXPECT_EQ(hit.button, c.button) << c.x << "," << c.panelY;
  }
}

TEST(PointerTargetsTest, WindowButtonsAndViewIcons) {
  struct WindowCase {
    int x;
    int y;
    int button;
  };
  const WindowCase windowCases[] = {
      {752, 5, BUTTON_MINIMISE}, {768, 19, BUTTON_MINIMISE}, {769, 5, -1},
      {774, 5, BUTTON_CLOSE},    {790, 19, BUTTON_CLOSE},    {791, 5, -1},
      {760, 4, -1},              {760, 20, -1},              {751, 10, -1},
  };
  for (const WindowCase& c : windowCases) {
    EXPECT_EQ(hitWindowButton(c.x, c.y), c.button) << c.x << "," << c.y;
  }

  struct IconCase {
    int x;
    int y;
    int view;
  };
  const IconCase iconCases[] = {
      {25, 0, 0},   {96, 49, 0},  {97, 10, -1}, {101, 10, 1}, {162, 10, 1}, {163, 10, -1},
      {173, 10, 2}, {234, 10, 2}, {246, 10, 3}, {294, 10, 3}, {309, 10, 4}, {359, 10, 4},
      {371, 10, 5}, {416, 10, 5}, {417, 10, -1}, {24, 10, -1}, {50, 50, -1},
  };
  for (const IconCase& c : iconCases) {
    EXPECT_EQ(hitViewIcon(c.x, c.y), c.view) << c.x << "," << c.y;
  }
}

TEST(PointerTargetsTest, BeatDisplayAndPlatterScreenAreas) {
  EXPECT_TRUE(insideBeatDisplay(32, 46));
  EXPECT_TRUE(insideBeatDisplay(766, 288));
  EXPECT_FALSE(insideBeatDisplay(31, 100));
  EXPECT_FALSE(insideBeatDisplay(767, 100));
  EXPECT_FALSE(insideBeatDisplay(100, 45));
  EXPECT_FALSE(insideBeatDisplay(100, 289));

  for (int deck = 0; deck < 2; ++deck) {
    const int cx = deck == 0 ? 151 : 647;
    EXPECT_TRUE(onPlatter(deck, cx, 444)) << deck;
    EXPECT_TRUE(onPlatter(deck, cx, 444 + 73)) << deck;
    EXPECT_FALSE(onPlatter(deck, cx, 444 + 74)) << deck;
    EXPECT_TRUE(onPlatter(deck, cx - 73, 444)) << deck;
    EXPECT_FALSE(onPlatter(deck, cx - 73, 445)) << deck;  // 73² + 1 > 5329
    EXPECT_FALSE(onPlatter(1 - deck, cx, 444)) << deck;
    EXPECT_FALSE(onPlatter(deck, cx, 144)) << deck;  // the same place in the upper half
  }
}

TEST(PointerTargetsTest, DropAreasPerView) {
  struct Case {
    int view;
    int x;
    int y;
    bool fileList;
    bool playlist;
  };
  const Case cases[] = {
      {1, 260, 54, true, false},   {1, 758, 278, true, false},  {1, 259, 100, false, false},
      {1, 759, 100, false, false}, {1, 400, 53, false, false},  {1, 400, 279, false, false},
      {1, 500, 100, true, false},  // where view 2 has its playlist
      {2, 161, 74, true, false},   {2, 379, 278, true, false},  {2, 380, 100, false, false},
      {2, 388, 74, false, true},   {2, 756, 278, false, true},  {2, 757, 100, false, false},
      {2, 384, 100, false, false}, {2, 200, 73, false, false},  {2, 500, 279, false, false},
      {0, 500, 100, false, false}, {3, 500, 100, false, false}, {4, 200, 100, false, false},
      {5, 500, 100, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(overFileListDropArea(c.view, c.x, c.y), c.fileList)
        << "view " << c.view << " at " << c.x << "," << c.y;
    EXPECT_EQ(overPlaylistDropArea(c.view, c.x, c.y), c.playlist)
        << "view " << c.view << " at " << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace mixotron
