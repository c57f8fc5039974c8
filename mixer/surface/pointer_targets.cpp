#include "mixer/surface/pointer_targets.h"

#include "mixer/screen/screen_regions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mixotron {

namespace {

struct Circle {
  int x;
  int y;
  int radiusSquared;
};

constexpr int kSmall = 256;  // 16 pixels
constexpr int kLarge = 841;  // 29 pixels
constexpr int kPlatterRadiusSquared = 5329;  // 73 pixels

constexpr Circle kButtonHitAreas[14] = {
    {262, 260, kLarge}, {285, 207, kSmall}, {299, 170, kSmall}, {300, 130, kSmall},
    {292, 92, kSmall},  {329, 103, kSmall}, {324, 45, kLarge},  {539, 260, kLarge},
    {516, 207, kSmall}, {502, 170, kSmall}, {501, 130, kSmall}, {509, 92, kSmall},
    {472, 103, kSmall}, {477, 45, kLarge},
};

constexpr PixelRect kTempoLocks[2] = {{156, 20, 165, 41}, {634, 20, 643, 41}};
constexpr PixelRect kPitchZeroHits[2] = {{231, 158, 242, 166}, {558, 158, 569, 166}};
constexpr PixelRect kWindowButtonHits[2] = {{752, 5, 769, 20}, {774, 5, 791, 20}};

bool inside(const PixelRect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool inside(const Circle& c, int x, int y) {
  const long long dx = x - c.x;
  const long long dy = y - c.y;
  return dx * dx + dy * dy <= c.radiusSquared;
}

bool onPlatterPanel(int deck, int x, int panelY) {
  const PixelPoint centre = platterCentre(deck);
  return inside(Circle{centre.x, centre.y, kPlatterRadiusSquared}, x, panelY);
}

// The arc's horizontal distance from the platter's side.
int arcDx(int deck, int x) { return deck == 0 ? x - 140 : 660 - x; }

bool inArcColumns(int deck, int x) { return deck == 0 ? x > 192 && x < 275 : x > 525 && x < 608; }

bool onArcRing(int deck, int x, int panelY) {
  const long long dx = arcDx(deck, x);
  const long long dy = 143 - panelY;
  const long long distance = dx * dx + dy * dy;
  return distance >= 12544 && distance <= 16384;
}

PanelHit buttonHit(int button) { return {PanelHit::Button, kPanelButtons[button].deck, button}; }

// Buttons of one deck in the order of testing: its seven round buttons, then its
// tempo lock and its pitch zero.
bool hitDeckControls(int deck, int x, int panelY, PanelHit& hit) {
  const int first = deck == 0 ? 0 : 7;
  for (int button = first; button < first + 7; ++button) {
    if (inside(kButtonHitAreas[button], x, panelY)) {
      hit = buttonHit(button);
      return true;
    }
  }
  if (inside(kTempoLocks[deck], x, panelY)) {
    hit = {PanelHit::TempoLock, deck, -1};
    return true;
  }
  if (inside(kPitchZeroHits[deck], x, panelY)) {
    hit = buttonHit(deck == 0 ? BUTTON_PITCH_ZERO_0 : BUTTON_PITCH_ZERO_1);
    return true;
  }
  return false;
}

}  // namespace

PixelPoint platterCentre(int deck) { return deck == 0 ? PixelPoint{151, 144} : PixelPoint{647, 144}; }

PanelHit hitPanel(int x, int panelY) {
  PanelHit hit;
  for (int deck = 0; deck < 2; ++deck) {
    if (onPlatterPanel(deck, x, panelY)) return {PanelHit::Platter, deck, -1};
  }
  for (int deck = 0; deck < 2; ++deck) {
    if (hitDeckControls(deck, x, panelY, hit)) return hit;
  }
  for (int deck = 0; deck < 2; ++deck) {
    if (!inArcColumns(deck, x)) continue;
    // Inside the arc's columns but off its ring, nothing further is tested.
    return {onArcRing(deck, x, panelY) ? PanelHit::PitchArc : PanelHit::PitchArcMiss, deck, -1};
  }
  if (x + panelY >= 469 && x + panelY <= 618 && x - panelY >= 181 && x - panelY <= 329) {
    return {PanelHit::VolumePad, -1, -1};
  }
  return hit;
}

int hitWindowButton(int x, int y) {
  if (inside(kWindowButtonHits[0], x, y)) return BUTTON_MINIMISE;
  if (inside(kWindowButtonHits[1], x, y)) return BUTTON_CLOSE;
  return -1;
}

int hitViewIcon(int x, int y) {
  if (x >= 417 || y >= kToolbarHeight) return -1;
  for (int v = 0; v < kViewCount; ++v) {
    if (x >= kViewIconRects[v].left && x < kViewIconRects[v].right) return v;
  }
  return -1;
}

bool insideBeatDisplay(int x, int y) { return inside(kBeatDisplayRect, x, y); }

bool onPlatter(int deck, int x, int y) { return onPlatterPanel(deck, x, y - kPanelTop); }

std::optional<float> platterSeekPosition(int deck, int x, int panelY) {
  const PixelPoint centre = platterCentre(deck);
  if (x == centre.x && panelY == centre.y) return std::nullopt;
  const double angle = std::atan2(static_cast<double>(centre.x - x), static_cast<double>(panelY - centre.y));
  const double position = (angle / std::numbers::pi + 1.0) / 2.0;
  // Straight above the centre the hand shows the start of the track; taken as 1,
  // the end, a click there would stop the track the DJ meant to restart.
  return position >= 1.0 ? 0.0f : static_cast<float>(position);
}

std::optional<int> pitchFromArc(int deck, int x, int panelY) {
  const double dx = arcDx(deck, x);
  const double dy = 143 - panelY;
  const int pitch = static_cast<int>(4506.0 - (std::atan2(dy, dx) + 0.95) * 555.5555555555555);
  if (pitch > 4546 || pitch < 3646) return std::nullopt;
  return std::clamp(pitch, 3686, 4506);
}

PadLevels padLevelsAt(int x, int y) {
  const int a = (y - 383) * 512 / 122;
  const int c = (x - 338) * 512 / 122;
  return {std::clamp((768 - a - c) / 2, 0, 256), std::clamp((c - a + 256) / 2, 0, 256)};
}

bool overFileListDropArea(int view, int x, int y) {
  if (view == 1) return x >= 260 && x < 759 && y >= 54 && y < 279;
  if (view == 2) return x >= 161 && x < 380 && y >= 74 && y < 279;
  return false;
}

bool overPlaylistDropArea(int view, int x, int y) {
  return view == 2 && x >= 388 && x < 757 && y >= 74 && y < 279;
}

}  // namespace mixotron
