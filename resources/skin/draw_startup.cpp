// The start-up picture: shown once while the mixer opens its sound devices and
// loads the skin. A record under a spotlight, the chrome product name and the
// notice that the program is getting ready, all on black.
#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

#include "resources/skin/skin_paint.h"
#include "resources/skin/skin_pictures.h"
#include "resources/skin/stroke_font.h"

namespace mixotron::skinart {

namespace {

// ---- colours ----
const QColor kBackground(0, 0, 0);
const QColor kSpotlight(40, 60, 90);
const QColor kVinyl(12, 12, 15);
const QColor kGroove(44, 46, 54);
const QColor kLabel(36, 170, 70);
const QColor kLabelDark(12, 60, 26);
const QColor kTagColour(150, 160, 176);
const QColor kNoticeColour(255, 200, 64);
const QColor kSegmentOn(255, 170, 40);
const QColor kSegmentOff(48, 32, 10);

// ---- texts ----
const char* const kProductName = "MIXOTRON";
const char* const kTagLine = "DIGITAL DJ MIXING SYSTEM";
const char* const kNotice = "INITIALISING - PLEASE WAIT";

// ---- geometry ----
const QPointF kRecordCentre(400, 196);
const double kRecordRadius = 150;
const double kLogoUnit = 9.0;
const double kLogoTop = 330;
const int kSegments = 24;
const int kSegmentsLit = 9;

void paintRecord(QPainter& p) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  QRadialGradient spot(kRecordCentre, kRecordRadius * 1.9);
  spot.setColorAt(0, kSpotlight);
  spot.setColorAt(1, kBackground);
  p.fillRect(QRect(0, 0, 800, 600), spot);
  const QPointF c = kRecordCentre;
  QPainterPath record;
  record.addEllipse(c, kRecordRadius, kRecordRadius);
  softShadow(p, record, QPointF(4, 6), 8, 160);
  p.fillPath(record, kVinyl);
  p.setBrush(Qt::NoBrush);
  for (double r = 52; r < kRecordRadius - 3; r += 1.5) {
    const bool gap = std::fmod(r - 52, 24.0) < 1.5;
    const double tone = noise(int(r * 4), 1, 9);
    p.setPen(QPen(gap ? QColor(30, 30, 36) : mixColour(kVinyl, kGroove, 0.2 + 0.5 * tone), 0.7));
    p.drawEllipse(c, r, r);
  }
  QConicalGradient sheen(c, 60);
  for (int i = 0; i <= 8; ++i) {
    const int a = (i % 4 == 0) ? 120 : (i % 2 == 0 ? 0 : 24);
    sheen.setColorAt(i / 8.0, QColor(190, 210, 240, a));
  }
  QPainterPath grooves;
  grooves.addEllipse(c, kRecordRadius - 2, kRecordRadius - 2);
  grooves.addEllipse(c, 50, 50);
  p.fillPath(grooves, sheen);
  p.setPen(QPen(QColor(80, 84, 96), 1.2));
  p.drawEllipse(c, kRecordRadius - 0.6, kRecordRadius - 0.6);
  QRadialGradient label(c + QPointF(-14, -16), 64);
  label.setColorAt(0, kLabel.lighter(150));
  label.setColorAt(0.6, kLabel);
  label.setColorAt(1, kLabelDark);
  p.setPen(QPen(QColor(0, 0, 0), 1.5));
  p.setBrush(label);
  p.drawEllipse(c, 48, 48);
  p.setPen(QPen(QColor(255, 255, 255, 50), 1));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, 40, 40);
  QRadialGradient spindle(c + QPointF(-1.5, -1.5), 6);
  spindle.setColorAt(0, QColor(250, 250, 255));
  spindle.setColorAt(1, QColor(90, 94, 104));
  p.setPen(QPen(QColor(0, 0, 0), 1));
  p.setBrush(spindle);
  p.drawEllipse(c, 5, 5);
  p.restore();
  drawLettering(p, "33 1/3", c.x() - 0.5, c.y() + 20, Align::Centre,
                Lettering{1.2, 1.0, 2.0, 0.0}, QColor(8, 30, 14), 1.3);
  drawLettering(p, kProductName, c.x() - 0.5, c.y() - 28, Align::Centre,
                Lettering{1.3, 1.0, 2.0, 0.0}, QColor(8, 30, 14), 1.3);
}

void paintProductName(QPainter& p) {
  Lettering style;
  style.unit = kLogoUnit;
  style.gap = 2.2;
  const double width = letteringWidth(kProductName, style) + 1.5 * kLogoUnit;
  const double left = 400 - width / 2 - kLogoUnit;
  // A faint blue glow behind the letters.
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  QRadialGradient haze(QPointF(400, kLogoTop + 3 * kLogoUnit), width * 0.6);
  haze.setColorAt(0, QColor(40, 70, 130, 120));
  haze.setColorAt(1, QColor(0, 0, 0, 0));
  p.fillRect(QRect(0, 0, 800, 600), haze);
  p.restore();
  chromeLettering(p, kProductName, left, kLogoTop, kLogoUnit, 1.5, QColor(20, 24, 40));
  drawLettering(p, kTagLine, 399, kLogoTop + 6 * kLogoUnit + 26, Align::Centre,
                Lettering{2.0, 1.0, 2.6, 0.0}, kTagColour, 1.6);
}

void paintNotice(QPainter& p) {
  const double top = 500;
  // A row of amber segments, like the level lamps of a tape deck.
  const double segmentWidth = 10;
  const double pitch = 14;
  const double left = 400 - (kSegments * pitch - (pitch - segmentWidth)) / 2;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  for (int i = 0; i < kSegments; ++i) {
    const QRectF segment(left + i * pitch, top, segmentWidth, 6);
    const bool lit = i < kSegmentsLit;
    if (lit) glow(p, [&] {
      QPainterPath path;
      path.addRect(segment);
      return path;
    }(), kSegmentOn, 3, 90);
    p.setPen(Qt::NoPen);
    p.setBrush(lit ? kSegmentOn : kSegmentOff);
    p.drawRoundedRect(segment, 1.5, 1.5);
  }
  p.restore();
  drawLettering(p, kNotice, 399, top + 22, Align::Centre, Lettering{1.5, 1.0, 2.4, 0.0},
                kNoticeColour, 1.4);
}

}  // namespace

QImage drawStartupPicture() {
  QImage image(800, 600, QImage::Format_RGB32);
  image.fill(kBackground);
  QPainter p(&image);
  paintRecord(p);
  paintProductName(p);
  paintNotice(p);
  return image;
}

}  // namespace mixotron::skinart
