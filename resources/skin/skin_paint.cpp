#include "resources/skin/skin_paint.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mixotron::skinart {

double noise(int x, int y, int seed) {
  uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ uint32_t(seed) * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  h *= 0x27D4EB2Du;
  h ^= h >> 16;
  return double(h & 0xFFFFFFu) / double(0x1000000);
}

QColor mixColour(const QColor& a, const QColor& b, double t) {
  const double u = 1.0 - t;
  return QColor::fromRgbF(float(a.redF() * u + b.redF() * t), float(a.greenF() * u + b.greenF() * t),
                          float(a.blueF() * u + b.blueF() * t),
                          float(a.alphaF() * u + b.alphaF() * t));
}

QColor withAlpha(const QColor& colour, int alpha) {
  QColor result = colour;
  result.setAlpha(alpha);
  return result;
}

namespace {

int clampChannel(double value) { return std::clamp(int(std::lround(value)), 0, 255); }

QRgb shade(const QColor& base, double offset) {
  return qRgb(clampChannel(base.red() + offset), clampChannel(base.green() + offset),
              clampChannel(base.blue() + offset * 1.08));
}

}  // namespace

QImage brushedMetal(int width, int height, const QColor& base, double strength, int seed) {
  QImage image(width, height, QImage::Format_RGB32);
  // Each row carries long streaks: a value per 24-pixel cell of the row, eased
  // between cells, plus a fainter value per pixel.
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    const double rowTone = noise(0, y, seed) - 0.5;
    const int shift = int(noise(1, y, seed) * 24);
    for (int x = 0; x < width; ++x) {
      const int cell = (x + shift) / 24;
      const double t = double((x + shift) % 24) / 24.0;
      const double ease = t * t * (3 - 2 * t);
      const double a = noise(cell, y, seed + 7) - 0.5;
      const double b = noise(cell + 1, y, seed + 7) - 0.5;
      const double streak = a + (b - a) * ease;
      const double grain = noise(x, y, seed + 13) - 0.5;
      line[x] = shade(base, strength * (0.55 * rowTone + 0.9 * streak + 0.35 * grain));
    }
  }
  return image;
}

QImage spunMetal(int size, const QColor& base, double strength, int seed) {
  QImage image(size, size, QImage::Format_RGB32);
  const double centre = size / 2.0;
  for (int y = 0; y < size; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size; ++x) {
      const double dx = x + 0.5 - centre;
      const double dy = y + 0.5 - centre;
      const double r = std::sqrt(dx * dx + dy * dy);
      const int ring = int(r * 2.0);
      const double t = r * 2.0 - ring;
      const double a = noise(ring, 0, seed) - 0.5;
      const double b = noise(ring + 1, 0, seed) - 0.5;
      const double angle = std::atan2(dy, dx);
      // The lathe's sheen: two bright wedges across the disc.
      const double sheen = 0.5 * std::cos(2.0 * (angle + 0.8));
      line[x] = shade(base, strength * (a + (b - a) * t) + strength * 1.6 * sheen);
    }
  }
  return image;
}

QRectF toRectF(const Box& box) {
  return QRectF(box.left, box.top, box.width(), box.height());
}

QRectF circleRect(QPointF centre, double radius) {
  return QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
}

void bevelAround(QPainter& painter, const QRectF& inner, int depth, bool sunk,
                 const QColor& light, const QColor& dark) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  const QColor upperLeft = sunk ? dark : light;
  const QColor lowerRight = sunk ? light : dark;
  for (int i = 1; i <= depth; ++i) {
    const QRectF r = inner.adjusted(-i, -i, i, i);
    const double fade = 1.0 - double(i - 1) / (depth + 1);
    QColor ul = upperLeft;
    ul.setAlphaF(float(ul.alphaF() * fade));
    QColor lr = lowerRight;
    lr.setAlphaF(float(lr.alphaF() * fade));
    painter.setBrush(ul);
    painter.drawRect(QRectF(r.left(), r.top(), r.width() - 1, 1));
    painter.drawRect(QRectF(r.left(), r.top() + 1, 1, r.height() - 2));
    painter.setBrush(lr);
    painter.drawRect(QRectF(r.left() + 1, r.bottom() - 1, r.width() - 1, 1));
    painter.drawRect(QRectF(r.right() - 1, r.top(), 1, r.height() - 1));
  }
  painter.restore();
}

void softShadow(QPainter& painter, const QPainterPath& shape, QPointF offset, double spread,
                int alpha) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.translate(offset);
  const int steps = std::max(2, int(spread * 2));
  for (int i = steps; i >= 1; --i) {
    const double width = spread * 2.0 * i / steps;
    QPen pen(QColor(0, 0, 0, std::max(1, alpha / steps)), width);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
  }
  painter.fillPath(shape, QColor(0, 0, 0, alpha));
  painter.restore();
}

void glow(QPainter& painter, const QPainterPath& shape, const QColor& colour, double spread,
          int alpha) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  const int steps = std::max(2, int(spread * 2));
  for (int i = steps; i >= 1; --i) {
    const double width = spread * 2.0 * i / steps;
    QPen pen(withAlpha(colour, std::max(1, alpha / steps)), width);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
  }
  painter.restore();
}

void screw(QPainter& painter, QPointF centre, double radius, double angleDegrees) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  // Countersink: a dark ring, light on its lower right.
  QLinearGradient sink(centre - QPointF(radius, radius), centre + QPointF(radius, radius));
  sink.setColorAt(0, QColor(10, 10, 12));
  sink.setColorAt(1, QColor(150, 154, 162));
  painter.setBrush(sink);
  painter.drawEllipse(circleRect(centre, radius + 1.0));
  QRadialGradient head(centre - QPointF(radius * 0.4, radius * 0.4), radius * 1.6);
  head.setColorAt(0, QColor(222, 226, 232));
  head.setColorAt(0.5, QColor(146, 150, 160));
  head.setColorAt(1, QColor(70, 72, 80));
  painter.setBrush(head);
  painter.drawEllipse(circleRect(centre, radius));
  painter.translate(centre);
  painter.rotate(angleDegrees);
  painter.setBrush(QColor(28, 28, 32));
  painter.drawRect(QRectF(-radius * 0.85, -0.6, radius * 1.7, 1.2));
  painter.setBrush(QColor(255, 255, 255, 70));
  painter.drawRect(QRectF(-radius * 0.85, 0.6, radius * 1.7, 0.5));
  painter.restore();
}

void chromeRing(QPainter& painter, QPointF centre, double inner, double outer, int seed) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  QConicalGradient metal(centre, 135);
  const double wobble = noise(seed, 3, 77) * 0.04;
  metal.setColorAt(0.00, QColor(250, 252, 255));
  metal.setColorAt(0.12 + wobble, QColor(150, 156, 166));
  metal.setColorAt(0.30, QColor(92, 96, 106));
  metal.setColorAt(0.50, QColor(40, 42, 48));
  metal.setColorAt(0.66, QColor(110, 114, 124));
  metal.setColorAt(0.82 - wobble, QColor(178, 184, 194));
  metal.setColorAt(1.00, QColor(250, 252, 255));
  QPainterPath ring;
  ring.addEllipse(circleRect(centre, outer));
  ring.addEllipse(circleRect(centre, inner));
  painter.fillPath(ring, metal);
  painter.restore();
}

}  // namespace mixotron::skinart

#include "resources/skin/stroke_font.h"

#include <QPainterPathStroker>

namespace mixotron::skinart {

double chromeLettering(QPainter& painter, const QString& text, double left, double top,
                       double unit, double weight, const QColor& rim) {
  Lettering style;
  style.unit = unit;
  style.gap = 2.2;
  style.slant = 0.22;
  QPainterPath centre = letteringPath(text, style).translated(left, top);
  QPainterPathStroker stroker;
  stroker.setWidth(weight * unit);
  stroker.setCapStyle(Qt::SquareCap);
  // Bevelled joins: the sharp corners of N, M and W would otherwise grow spikes.
  stroker.setJoinStyle(Qt::BevelJoin);
  const QPainterPath outline = stroker.createStroke(centre).simplified();

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  softShadow(painter, outline, QPointF(unit * 0.5, unit * 0.7), unit * 0.6, 150);

  // The mirror: sky above the horizon line, dark ground just below it, then a
  // bright reflection towards the bottom.
  const double height = 6 * unit + weight * unit;
  QLinearGradient mirror(0, top - weight * unit / 2, 0, top - weight * unit / 2 + height);
  mirror.setColorAt(0.00, QColor(255, 255, 255));
  mirror.setColorAt(0.22, QColor(200, 222, 246));
  mirror.setColorAt(0.49, QColor(120, 150, 196));
  mirror.setColorAt(0.51, QColor(42, 40, 52));
  mirror.setColorAt(0.62, QColor(96, 84, 92));
  mirror.setColorAt(0.82, QColor(226, 200, 176));
  mirror.setColorAt(1.00, QColor(255, 246, 226));
  painter.setPen(QPen(rim, std::max(1.0, unit * 0.28)));
  painter.setBrush(mirror);
  painter.drawPath(outline);

  // A thin glint along the upper edges of the strokes.
  painter.setClipPath(outline);
  painter.setPen(QPen(QColor(255, 255, 255, 150), std::max(1.0, unit * 0.25)));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(outline.translated(unit * 0.18, unit * 0.3));
  painter.restore();
  return letteringWidth(text, style) + weight * unit;
}

}  // namespace mixotron::skinart
