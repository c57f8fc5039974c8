// The small pictures: the pitch and pad markers with their masks, the drag
// cursors and the program icon.
//
// A marker is composed in two passes, AND with the mask then OR with the marker.
// So the mask is white where the background must show and black under the marker,
// and the marker is black wherever the mask is white. Both are made from one
// drawing: a pixel the shape covers for at least a quarter goes to the marker.
#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <functional>
#include <iterator>
#include <numbers>

#include "mixer/screen/skin_resources.h"
#include "resources/skin/skin_paint.h"
#include "resources/skin/skin_pictures.h"

namespace mixotron::skinart {

namespace {

// ---- colours ----
const QColor kKnobLight(250, 252, 255);
const QColor kKnobDark(70, 74, 86);
const QColor kKnobLamp(255, 176, 32);
const QColor kPuckLight(255, 255, 220);
const QColor kPuckBody(255, 200, 40);
const QColor kPuckRim(120, 70, 0);
const QColor kIconVinyl(18, 18, 22);
const QColor kIconLabel(36, 170, 70);
const QColor kIconArm(200, 204, 214);

// ---- geometry ----
const int kPitchMarkerSize = 16;
const double kKnobRadius = 7.0;
const int kPadMarkerSize = 11;
const double kPuckRadius = 5.0;
const int kCoverageThreshold = 64;  // alpha out of 255: a quarter covered

using Painting = std::function<void(QPainter&)>;

// Paints the shape white on transparent to learn which pixels it covers.
QImage coverage(int size, const QPainterPath& shape) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.fillPath(shape, Qt::white);
  return image;
}

QImage markerMask(int size, const QPainterPath& shape) {
  const QImage covered = coverage(size, shape);
  QImage mask(size, size, QImage::Format_RGB32);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const bool under = qAlpha(covered.pixel(x, y)) >= kCoverageThreshold;
      mask.setPixel(x, y, under ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
  }
  return mask;
}

QImage markerPicture(int size, const QPainterPath& shape, const Painting& paint) {
  QImage marker(size, size, QImage::Format_RGB32);
  marker.fill(Qt::black);
  {
    QPainter p(&marker);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setClipPath(shape);
    paint(p);
  }
  const QImage mask = markerMask(size, shape);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (mask.pixel(x, y) != qRgb(0, 0, 0)) marker.setPixel(x, y, qRgb(0, 0, 0));
    }
  }
  return marker;
}

// ---- pitch marker: a chrome knob with an amber lamp ----

QPainterPath knobShape() {
  QPainterPath shape;
  shape.addEllipse(QPointF(8, 8), kKnobRadius, kKnobRadius);
  return shape;
}

void paintKnob(QPainter& p) {
  const QPointF c(8, 8);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(10, 10, 12));
  p.drawEllipse(c, kKnobRadius, kKnobRadius);
  QConicalGradient body(c, 130);
  body.setColorAt(0.0, kKnobLight);
  body.setColorAt(0.25, QColor(150, 156, 168));
  body.setColorAt(0.5, kKnobDark);
  body.setColorAt(0.75, QColor(160, 166, 178));
  body.setColorAt(1.0, kKnobLight);
  p.setBrush(body);
  p.drawEllipse(c, kKnobRadius - 1.0, kKnobRadius - 1.0);
  QRadialGradient lamp(c + QPointF(-0.6, -0.6), 3.2);
  lamp.setColorAt(0, QColor(255, 240, 190));
  lamp.setColorAt(0.6, kKnobLamp);
  lamp.setColorAt(1, kKnobLamp.darker(170));
  p.setBrush(lamp);
  p.setPen(QPen(QColor(20, 12, 0), 0.8));
  p.drawEllipse(c, 2.6, 2.6);
}

// ---- pad marker: a glowing amber puck ----

QPainterPath puckShape() {
  QPainterPath shape;
  shape.addEllipse(QPointF(5.5, 5.5), kPuckRadius, kPuckRadius);
  return shape;
}

void paintPuck(QPainter& p) {
  const QPointF c(5.5, 5.5);
  p.setPen(Qt::NoPen);
  p.setBrush(kPuckRim);
  p.drawEllipse(c, kPuckRadius, kPuckRadius);
  QRadialGradient body(c + QPointF(-1.2, -1.2), kPuckRadius * 1.3);
  body.setColorAt(0, kPuckLight);
  body.setColorAt(0.5, kPuckBody);
  body.setColorAt(1, kPuckBody.darker(160));
  p.setBrush(body);
  p.drawEllipse(c, kPuckRadius - 1.0, kPuckRadius - 1.0);
  p.setBrush(QColor(60, 30, 0));
  p.drawEllipse(c, 1.0, 1.0);
}

// ---- cursors: black, white and see-through, drawn without smoothing ----

// Every pixel to pure black, pure white or fully see-through.
QImage monochrome(const QImage& drawn) {
  QImage image = drawn.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = line[x];
      if (qAlpha(pixel) < 128) {
        line[x] = qRgba(0, 0, 0, 0);
      } else {
        line[x] = qGray(pixel) >= 128 ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 255);
      }
    }
  }
  return image;
}

void outlinedFill(QPainter& p, const QPainterPath& shape) {
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawPath(shape);
}

// The arrow, pixel for pixel, its tip on pixel (0, 0): X black, . white.
const char* const kArrow[] = {
    "X",
    "XX",
    "X.X",
    "X..X",
    "X...X",
    "X....X",
    "X.....X",
    "X......X",
    "X.......X",
    "X........X",
    "X.........X",
    "X......XXXXX",
    "X...X..X",
    "X..XX..X",
    "X.X  X..X",
    "XX   X..X",
    "X     X..X",
    "      X..X",
    "       XX",
};

void paintArrow(QPainter& p) {
  for (int y = 0; y < int(std::size(kArrow)); ++y) {
    for (int x = 0; kArrow[y][x] != '\0'; ++x) {
      if (kArrow[y][x] == 'X') p.fillRect(x, y, 1, 1, Qt::black);
      if (kArrow[y][x] == '.') p.fillRect(x, y, 1, 1, Qt::white);
    }
  }
}

// A compact disc: white with its hub ring and hole.
void paintDisc(QPainter& p, QPointF c, double radius) {
  QPainterPath disc;
  disc.addEllipse(c, radius, radius);
  outlinedFill(p, disc);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, radius * 0.42, radius * 0.42);
  p.setBrush(Qt::black);
  p.drawEllipse(c, 1.0, 1.0);
  // A glint across the lower right of the disc.
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(c.x() - radius * 0.72, c.y() - radius * 0.72, radius * 1.44, radius * 1.44),
            -80 * 16, 50 * 16);
}

// Several discs fanned out: plain discs behind, the detailed one in front.
void paintDiscStack(QPainter& p, QPointF c, double radius) {
  for (const double back : {6.0, 3.0}) {
    QPainterPath disc;
    disc.addEllipse(c - QPointF(back, back), radius, radius);
    outlinedFill(p, disc);
  }
  paintDisc(p, c, radius);
}

// The forbidding sign: a heavy ring with a bar across, white edged.
void paintForbidding(QPainter& p, QPointF c) {
  QPainterPath ring;
  ring.addEllipse(c, 9.5, 9.5);
  ring.addEllipse(c, 6.0, 6.0);
  QPainterPath bar;
  QTransform turn;
  turn.translate(c.x(), c.y());
  turn.rotate(45);
  QPainterPath slab;
  slab.addRect(QRectF(-7.5, -1.5, 15, 3));
  bar = turn.map(slab);
  const QPainterPath sign = ring.united(bar);
  p.setPen(QPen(Qt::white, 2));
  p.setBrush(Qt::black);
  p.drawPath(sign);
  p.setPen(Qt::NoPen);
  p.drawPath(sign);
}

// A hand, palm open, with arrows pointing left and right.
void paintScratchHand(QPainter& p) {
  QPainterPath hand;
  hand.addRoundedRect(QRectF(10.5, 14.5, 12, 11), 3, 3);  // palm
  const double fingerTops[4] = {7.5, 5.5, 6.5, 8.5};
  for (int i = 0; i < 4; ++i) {
    hand.addRoundedRect(QRectF(10.5 + i * 3, fingerTops[i], 3, 12), 1.5, 1.5);
  }
  QPainterPath thumb;
  thumb.addRoundedRect(QRectF(-1.5, -5.5, 3, 10), 1.5, 1.5);
  QTransform lean;
  lean.translate(10, 18);
  lean.rotate(-40);
  hand = hand.united(lean.map(thumb)).simplified();
  outlinedFill(p, hand);
  p.setPen(QPen(Qt::black, 1));
  for (int i = 1; i < 4; ++i) {
    p.drawLine(QPointF(10.5 + i * 3, fingerTops[i] + 3), QPointF(10.5 + i * 3, 15.5));
  }
  // Arrows on both sides.
  for (const int side : {-1, 1}) {
    const double tipX = side < 0 ? 0.5 : 31.5;
    const double baseX = side < 0 ? 5.5 : 26.5;
    QPolygonF arrow;
    arrow << QPointF(tipX, 16.5) << QPointF(baseX, 11.5) << QPointF(baseX, 14.5)
          << QPointF(side < 0 ? 8.5 : 23.5, 14.5) << QPointF(side < 0 ? 8.5 : 23.5, 18.5)
          << QPointF(baseX, 18.5) << QPointF(baseX, 21.5);
    QPainterPath shape;
    shape.addPolygon(arrow);
    shape.closeSubpath();
    outlinedFill(p, shape);
  }
}

}  // namespace

QImage drawPitchMarker() { return markerPicture(kPitchMarkerSize, knobShape(), paintKnob); }
QImage drawPitchMarkerMask() { return markerMask(kPitchMarkerSize, knobShape()); }
QImage drawPadMarker() { return markerPicture(kPadMarkerSize, puckShape(), paintPuck); }
QImage drawPadMarkerMask() { return markerMask(kPadMarkerSize, puckShape()); }

QImage drawCursor(int id) {
  QImage image(skin::CURSOR_SIZE, skin::CURSOR_SIZE, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    switch (id) {
      case skin::CURSOR_DROP_ONE:
        paintArrow(p);
        paintDisc(p, QPointF(21.5, 21.5), 8);
        break;
      case skin::CURSOR_DROP_MANY:
        paintArrow(p);
        paintDiscStack(p, QPointF(23.5, 23.5), 7);
        break;
      case skin::CURSOR_NO_DROP_ONE:
        paintForbidding(p, QPointF(11.5, 11.5));
        paintDisc(p, QPointF(23.5, 23.5), 7);
        break;
      case skin::CURSOR_NO_DROP_MANY:
        paintForbidding(p, QPointF(11.5, 11.5));
        paintDiscStack(p, QPointF(24.5, 24.5), 6);
        break;
      case skin::CURSOR_SCRATCH:
        paintScratchHand(p);
        break;
      default:
        break;
    }
  }
  return monochrome(image);
}

QImage drawProgramIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.scale(size / 64.0, size / 64.0);
  paintProgramIcon(p, size >= 32);
  return image;
}

void paintProgramIcon(QPainter& p, bool detailed) {
  const QPointF c(28, 34);
  // The record.
  QPainterPath record;
  record.addEllipse(c, 27, 27);
  p.fillPath(record, kIconVinyl);
  if (detailed) {
    p.setBrush(Qt::NoBrush);
    for (double r = 12; r < 26; r += 2.0) {
      p.setPen(QPen(QColor(60, 62, 72), 0.7));
      p.drawEllipse(c, r, r);
    }
  }
  QConicalGradient sheen(c, 50);
  for (int i = 0; i <= 8; ++i) {
    const int a = (i % 4 == 0) ? 140 : (i % 2 == 0 ? 0 : 30);
    sheen.setColorAt(i / 8.0, QColor(200, 215, 240, a));
  }
  p.fillPath(record, sheen);
  p.setPen(QPen(QColor(110, 114, 126), 1.2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, 26.6, 26.6);
  QRadialGradient label(c + QPointF(-3, -3), 12);
  label.setColorAt(0, kIconLabel.lighter(150));
  label.setColorAt(1, kIconLabel.darker(150));
  p.setPen(QPen(QColor(0, 0, 0), 1));
  p.setBrush(label);
  p.drawEllipse(c, 10, 10);
  p.setBrush(QColor(230, 232, 238));
  p.drawEllipse(c, 2, 2);
  // The tone arm resting on the record.
  p.setPen(QPen(QColor(20, 20, 24), 5.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath arm;
  arm.moveTo(56, 8);
  arm.lineTo(55, 30);
  arm.lineTo(44, 46);
  p.drawPath(arm);
  p.setPen(QPen(kIconArm, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(arm);
  p.setPen(QPen(QColor(20, 20, 24), 1));
  QRadialGradient pivot(QPointF(55, 7), 6);
  pivot.setColorAt(0, QColor(250, 250, 255));
  pivot.setColorAt(1, QColor(100, 104, 116));
  p.setBrush(pivot);
  p.drawEllipse(QPointF(56, 8), 5.5, 5.5);
  p.save();
  p.translate(44, 46);
  p.rotate(35);
  p.setBrush(QColor(40, 42, 48));
  p.drawRoundedRect(QRectF(-3.5, -2, 7, 8), 1.5, 1.5);
  p.restore();
}

}  // namespace mixotron::skinart
