#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include "resources/skin/skin_layout.h"

class QPainter;

// Painting helpers shared by all skin pictures: brushed and anodised metal, bevels,
// soft shadows, screws, glass. Light falls from the upper left everywhere.

namespace mixotron::skinart {

// A repeatable pseudo-random value in [0, 1) for a position and a seed: the
// pictures must come out byte for byte the same on every build.
double noise(int x, int y, int seed);

QColor mixColour(const QColor& a, const QColor& b, double t);
QColor withAlpha(const QColor& colour, int alpha);

// Horizontally brushed metal of the given mean colour: fine streaks along x.
QImage brushedMetal(int width, int height, const QColor& base, double strength, int seed);

// Radially brushed metal (turned on a lathe) for knobs and platter rims.
QImage spunMetal(int size, const QColor& base, double strength, int seed);

QRectF toRectF(const Box& box);
QRectF circleRect(QPointF centre, double radius);
// The pixel centre of integer coordinates.
inline QPointF pixelCentre(int x, int y) { return {x + 0.5, y + 0.5}; }

// A bevel of `depth` pixels drawn just outside `inner`: sunk (dark above and left,
// light below and right) or raised.
void bevelAround(QPainter& painter, const QRectF& inner, int depth, bool sunk,
                 const QColor& light, const QColor& dark);

// A blurred shadow of a shape, faked with a few widening translucent strokes.
void softShadow(QPainter& painter, const QPainterPath& shape, QPointF offset, double spread,
                int alpha);

// A glow of the colour around a shape, fading out over `spread` pixels.
void glow(QPainter& painter, const QPainterPath& shape, const QColor& colour, double spread,
          int alpha);

// A slotted screw head with its countersink.
void screw(QPainter& painter, QPointF centre, double radius, double angleDegrees);

// A chrome ring between two radii, lit from the upper left.
void chromeRing(QPainter& painter, QPointF centre, double inner, double outer, int seed);

}  // namespace mixotron::skinart

namespace mixotron::skinart {

// The product name in chrome letters: a bold italic outline filled with a mirror
// gradient, a dark rim and a drop shadow. `left`, `top` place the capitals' top-left;
// `unit` scales the letters (capitals are 6 units tall). Returns the drawn width.
double chromeLettering(QPainter& painter, const QString& text, double left, double top,
                       double unit, double weight, const QColor& rim);

}  // namespace mixotron::skinart
