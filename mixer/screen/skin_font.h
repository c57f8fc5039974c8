#pragma once

#include <QFont>
#include <QString>

namespace mixotron {

// The mixer's three fonts, by the height of their character cell (ascent plus
// descent) in pixels.
inline constexpr int kFontLargeHeight = 18;   // tempo texts
inline constexpr int kFontMediumHeight = 14;  // times, notices, titles
inline constexpr int kFontSmallHeight = 8;    // the pitch percentage

// The skin was drawn for a system font whose smallest cell is 13 pixels: asked for
// less, it gave 13, and the pitch percentage's box is 13 pixels high for that.
inline constexpr int kSmallestFontCell = 13;

// A plain sans-serif font ("MS Sans Serif" first, then the common sans families)
// whose character cell is as tall as `cellHeight` allows (never below
// kSmallestFontCell), narrowed where needed so that `widestText` fits in `width`
// pixels: the skin's boxes are sized for a narrow font, and the texts are right-
// aligned and cut at the box's edge, so a wide font would lose their labels.
QFont makeSkinFont(int cellHeight, const QString& widestText, int width);

}  // namespace mixotron
