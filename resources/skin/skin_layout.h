#pragma once

// Where the mixer expects each control of its skin. The mixer hit-tests and redraws
// these exact places, so the artwork must put every control here and nowhere else.
// Rectangles are left, top, right, bottom with right and bottom exclusive. Deck
// panel places are in panel coordinates (screen y - 300); upper-half places are
// screen coordinates.

namespace mixotron::skinart {

struct Box {
  int left;
  int top;
  int right;
  int bottom;
  constexpr int width() const { return right - left; }
  constexpr int height() const { return bottom - top; }
};

struct Circle {
  int x;
  int y;
  int radius;
};

// ---- upper half (screen coordinates) ----
inline constexpr int kToolbarHeight = 50;
inline constexpr Box kBeatDisplay{32, 46, 767, 289};
inline constexpr Box kViewIcons[6] = {
    {25, 0, 97, 50},  {101, 0, 163, 50}, {173, 0, 235, 50},
    {246, 0, 295, 50}, {309, 0, 360, 50}, {371, 0, 417, 50},
};
inline constexpr Box kMinimiseButton{748, 0, 771, 25};
inline constexpr Box kCloseButton{772, 0, 796, 25};
// Where a click presses them (smaller than what is drawn).
inline constexpr Box kMinimiseHit{752, 5, 769, 20};
inline constexpr Box kCloseHit{774, 5, 791, 20};

// ---- deck panel (panel coordinates), per deck ----
struct DeckLayout {
  Box timeBox;
  Box tempoBox;
  Box titleBox;
  Box platter;
  Circle platterCircle;
  Box pitchTextBox;
  int arcCentreX;     // the pitch arc: radius 120 around (arcCentreX, kArcCentreY)
  int arcSide;        // +1: the arc bulges to the right (deck 0), -1: to the left
  Box tempoLock;      // hit area, no pressed look
  Box pitchZeroHit;
};

inline constexpr int kArcCentreY = 143;
inline constexpr int kArcRadius = 120;
inline constexpr int kArcInner = 112;  // the arc takes clicks between these radii
inline constexpr int kArcOuter = 128;

inline constexpr DeckLayout kDecks[2] = {
    {{17, 10, 119, 66}, {174, 9, 282, 49}, {76, 262, 221, 288}, {78, 71, 225, 218},
     {151, 144, 73}, {200, 60, 236, 73}, 140, +1, {156, 20, 165, 41},
     {231, 158, 242, 166}},
    {{680, 10, 782, 66}, {519, 9, 627, 49}, {577, 262, 722, 288}, {574, 71, 721, 218},
     {647, 144, 73}, {572, 60, 608, 73}, 660, -1, {634, 20, 643, 41},
     {558, 158, 569, 166}},
};

inline constexpr Box kVolumePad{333, 78, 466, 211};

// Marker placement on the volume pad: top-left of the 11x11 marker for the levels.
inline constexpr int padMarkerX(int level0, int level1) {
  return (level1 - level0 + 256) * 122 / 512 + 333;
}
inline constexpr int padMarkerY(int level0, int level1) {
  return (512 - level0 - level1) * 122 / 512 + 78;
}

// The pitch marker's angle (radians, counter-clockwise from the arc's outward
// horizontal) for a pitch value; 3686 is -10 %, 4506 is +10 %.
inline constexpr double pitchAngle(double pitch) { return (4506.0 - pitch) * 0.0018 - 0.95; }

// ---- buttons with a pressed look, in the mixer's index order ----
enum class ButtonKind { Select, Memo, Cue, Pause, Play, BeatJump, Sync, Minimise, Close, PitchZero };

struct SkinButton {
  ButtonKind kind;
  int deck;          // 0, 1, or -1 for the window buttons
  Box pressedLook;   // panel coordinates; negative tops lie in the upper half
  Circle hit;        // radius 0 for rectangular buttons
};

inline constexpr SkinButton kButtons[18] = {
    {ButtonKind::Select, 0, {233, 230, 294, 292}, {262, 260, 29}},
    {ButtonKind::Memo, 0, {267, 189, 304, 226}, {285, 207, 16}},
    {ButtonKind::Cue, 0, {282, 152, 318, 189}, {299, 170, 16}},
    {ButtonKind::Pause, 0, {283, 113, 318, 148}, {300, 130, 16}},
    {ButtonKind::Play, 0, {275, 74, 310, 110}, {292, 92, 16}},
    {ButtonKind::BeatJump, 0, {314, 86, 347, 121}, {329, 103, 16}},
    {ButtonKind::Sync, 0, {295, 14, 356, 76}, {324, 45, 29}},
    {ButtonKind::Select, 1, {507, 229, 569, 292}, {539, 260, 29}},
    {ButtonKind::Memo, 1, {499, 189, 535, 226}, {516, 207, 16}},
    {ButtonKind::Cue, 1, {485, 152, 521, 189}, {502, 170, 16}},
    {ButtonKind::Pause, 1, {486, 114, 521, 149}, {501, 130, 16}},
    {ButtonKind::Play, 1, {492, 75, 529, 111}, {509, 92, 16}},
    {ButtonKind::BeatJump, 1, {453, 85, 488, 121}, {472, 103, 16}},
    {ButtonKind::Sync, 1, {447, 14, 508, 76}, {477, 45, 29}},
    {ButtonKind::Minimise, -1, {748, -300, 771, -275}, {0, 0, 0}},
    {ButtonKind::Close, -1, {772, -300, 796, -275}, {0, 0, 0}},
    {ButtonKind::PitchZero, 0, {227, 154, 245, 170}, {0, 0, 0}},
    {ButtonKind::PitchZero, 1, {554, 154, 572, 170}, {0, 0, 0}},
};

}  // namespace mixotron::skinart
