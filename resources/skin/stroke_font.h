#pragma once

#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QString>

class QPainter;

// The skin's lettering: capitals, digits and a few signs drawn as pen strokes on a
// grid six units tall and (mostly) four wide, with cut corners, the look of the
// engraved and screen-printed legends of studio gear. Drawing the letters from our
// own strokes keeps every build of the skin identical whatever fonts a machine has.
// At one pixel per unit and a one-pixel pen the strokes fall on pixel centres and
// read like a crisp 5x7 screen font.

namespace mixotron::skinart {

struct Lettering {
  qreal unit = 1.0;      // pixels per grid unit; capitals are 6 units tall
  qreal condense = 1.0;  // horizontal scale of the letters themselves
  qreal gap = 2.0;       // units between two letters
  qreal slant = 0.0;     // italic shear: x shift per unit of height, to the right
};

enum class Align { Left, Centre, Right };

// Centre lines of the text, the top of the capitals at y = 0 and the first letter
// starting at x = 0.
QPainterPath letteringPath(const QString& text, const Lettering& style);

// Width in pixels from the first stroke centre to the last.
qreal letteringWidth(const QString& text, const Lettering& style);

// Height of the capitals in pixels, stroke centre to stroke centre.
inline qreal letteringHeight(const Lettering& style) { return 6.0 * style.unit; }

// The path placed so that its strokes centre on pixel centres: `x` is the first,
// middle or last pixel column by `align`, `top` the pixel row of the capitals' top.
QPainterPath placedLettering(const QString& text, qreal x, qreal top, Align align,
                             const Lettering& style);

// Strokes the placed text with a round pen.
void drawLettering(QPainter& painter, const QString& text, qreal x, qreal top, Align align,
                   const Lettering& style, const QColor& colour, qreal penWidth = 1.0);

// A round-capped pen for lettering and line art.
QPen roundPen(const QColor& colour, qreal width);

}  // namespace mixotron::skinart
