#pragma once

#include "mixer/screen/pixel_rect.h"

namespace mixotron {

// The mixer's screen: 800x600, the upper half (toolbar strip and beat display or
// browser) drawn from topImage, the lower half (deck panel) from the frame. Deck
// panel coordinates are screen coordinates moved up by kPanelTop rows.
inline constexpr int kScreenWidth = 800;
inline constexpr int kScreenHeight = 600;
inline constexpr int kPanelTop = 300;
inline constexpr int kPanelHeight = 300;
inline constexpr int kToolbarHeight = 50;

// The beat display: owned by the display back-end in view 0, by the browser's
// controls (on the button-face colour) in the other views.
inline constexpr PixelRect kBeatDisplayRect{32, 46, 767, 289};
inline constexpr int kBeatDisplayWidth = 735;
inline constexpr int kBeatDisplayHeight = 243;

// The six view icons of the toolbar strip, by view.
inline constexpr int kViewCount = 6;
inline constexpr PixelRect kViewIconRects[kViewCount] = {
    {25, 0, 97, 50},   {101, 0, 163, 50}, {173, 0, 235, 50},
    {246, 0, 295, 50}, {309, 0, 360, 50}, {371, 0, 417, 50},
};

inline constexpr PixelRect kMinimiseButtonRect{748, 0, 771, 25};
inline constexpr PixelRect kCloseButtonRect{772, 0, 796, 25};

// The part of the toolbar strip that a view switch repaints.
inline constexpr PixelRect kViewIconsStrip{0, 0, 450, 50};

}  // namespace mixotron
