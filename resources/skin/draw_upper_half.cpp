// The upper half of the screen: the toolbar strip with the six view keys, the logo
// and the window keys, and below it the framed dark area where the beat display or
// the browser's lists lie. The mixer copies the selected view's key and a pushed
// window key from the pressed strip, so each key's pressed look stays inside its
// own rectangle and everything else is the same in both pictures.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

#include "resources/skin/skin_layout.h"
#include "resources/skin/skin_paint.h"
#include "resources/skin/skin_pictures.h"
#include "resources/skin/stroke_font.h"

namespace mixotron::skinart {

namespace {

// ---- colours ----
const QColor kFrameMetal(50, 54, 62);        // the same plate as the deck panel
const QColor kStripMetal(66, 70, 80);        // the toolbar strip, a shade lighter
const QColor kDisplayDark(0, 0, 0);          // where the beat display is drawn
const QColor kBevelLight(150, 158, 172);
const QColor kBevelDark(6, 7, 10);
const QColor kKeyTop(96, 102, 114);          // view keys, raised
const QColor kKeyBottom(40, 43, 50);
const QColor kKeyDownTop(22, 24, 28);        // view keys, pushed
const QColor kKeyDownBottom(46, 50, 58);
const QColor kCaption(190, 196, 206);
const QColor kCaptionLit(255, 200, 64);      // the selected view's caption: amber
const QColor kLampOff(60, 44, 16);
const QColor kLampOn(255, 190, 48);
const QColor kLegendDim(118, 126, 140);
const QColor kCloseLit(255, 84, 64);

// ---- texts ----
const char* const kViewCaptions[6] = {"BEATS", "FILES", "PLAYLIST", "HISTORY", "SEARCH", "HELP"};
const char* const kViewKeys[6] = {"F1", "F2", "F3", "F4", "F5", "F6"};
const char* const kLogoText = "MIXOTRON";
const char* const kTagLine = "DIGITAL DJ MIXING SYSTEM";

// ---- geometry ----
const int kKeyTopRow = 3;       // view keys are drawn in rows 3..41
const int kKeyBottomRow = 42;   // exclusive; rows 43..45 belong to the display bezel
const double kLogoUnit = 3.4;
const double kLogoLeft = 470;
const double kLogoTop = 8;

const Lettering kSmallPrint{1.0, 1.0, 2.0, 0.0};
const Lettering kCondensedPrint{1.0, 0.75, 2.0, 0.0};

// ---- the frame and the strip ----

void paintFrame(QPainter& p) {
  p.drawImage(0, 0, brushedMetal(800, 300, kFrameMetal, 9.0, 23));
  p.drawImage(0, 0, brushedMetal(800, 46, kStripMetal, 10.0, 29));
  p.fillRect(QRect(0, 0, 800, 1), QColor(170, 176, 188));
  QLinearGradient light(0, 0, 0, 46);
  light.setColorAt(0, QColor(255, 255, 255, 26));
  light.setColorAt(1, QColor(0, 0, 0, 36));
  p.fillRect(QRect(0, 1, 800, 45), light);
  // The beat display's window with its sunk bezel.
  const QRectF display = toRectF(kBeatDisplay);
  bevelAround(p, display, 3, true, kBevelLight, kBevelDark);
  p.fillRect(display, kDisplayDark);
  // The bottom seam against the deck panel.
  p.fillRect(QRect(0, 298, 800, 2), QColor(14, 15, 18));
  for (const QPointF at : {QPointF(15.5, 60.5), QPointF(15.5, 278.5), QPointF(783.5, 60.5),
                           QPointF(783.5, 278.5)}) {
    screw(p, at, 3.2, at.y() * 0.7);
  }
}

// ---- the view keys ----

void paintViewKey(QPainter& p, int view, bool pressed) {
  const Box& box = kViewIcons[view];
  const QRectF key(box.left + 2, kKeyTopRow, box.width() - 4, kKeyBottomRow - kKeyTopRow);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath shape;
  shape.addRoundedRect(key.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  QLinearGradient face(key.topLeft(), key.bottomLeft());
  face.setColorAt(0, pressed ? kKeyDownTop : kKeyTop);
  face.setColorAt(1, pressed ? kKeyDownBottom : kKeyBottom);
  p.fillPath(shape, face);
  if (pressed) {
    p.setClipPath(shape);
    p.setPen(QPen(QColor(0, 0, 0, 200), 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape.translated(1.2, 1.4));
    p.setClipping(false);
    p.setPen(QPen(withAlpha(kBevelLight, 140), 1));
    p.drawPath(shape);
  } else {
    p.setPen(QPen(QColor(200, 206, 216, 200), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape.translated(0.5, 0.5).intersected(shape));
    p.setPen(QPen(QColor(4, 4, 6), 1));
    p.drawPath(shape);
  }
  p.restore();

  const QPointF shift = pressed ? QPointF(0.6, 0.8) : QPointF(0, 0);
  paintViewGlyph(p, view, QPointF(key.center().x(), key.top() + 15.5) + shift, pressed);
  drawLettering(p, kViewCaptions[view], std::round(key.center().x() - 0.5 + shift.x()),
                key.bottom() - 10 + std::round(shift.y()), Align::Centre, kSmallPrint,
                pressed ? kCaptionLit : kCaption);
  // The function key and a lamp that lights for the selected view.
  drawLettering(p, kViewKeys[view], key.left() + 4 + shift.x(), key.top() + 3 + std::round(shift.y()),
                Align::Left, kCondensedPrint, pressed ? kCaptionLit : kLegendDim);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  const QPointF lamp(key.right() - 5, key.top() + 5.5);
  if (pressed) {
    QRadialGradient halo(lamp, 5);
    halo.setColorAt(0, withAlpha(kLampOn, 200));
    halo.setColorAt(1, withAlpha(kLampOn, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(lamp, 5, 5);
  }
  p.setPen(QPen(QColor(0, 0, 0, 220), 0.8));
  p.setBrush(pressed ? kLampOn : kLampOff);
  p.drawEllipse(lamp, 2.0, 2.0);
  p.restore();
}

}  // namespace

// Draws the picture of a view about `c`, within roughly 30x20 pixels.
void paintViewGlyph(QPainter& p, int view, QPointF c, bool lit) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  const QColor ink = lit ? QColor(255, 236, 190) : QColor(226, 230, 238);
  const QColor outline(8, 8, 12);
  p.translate(c);
  switch (view) {
    case 0: {  // beat display: a small screen with both decks' beat traces
      const QRectF screen(-17, -9, 34, 18);
      p.setPen(QPen(outline, 1));
      p.setBrush(QColor(4, 10, 8));
      p.drawRoundedRect(screen, 2, 2);
      p.setPen(QPen(QColor(90, 96, 110), 0.8));
      p.drawLine(QPointF(-15, 0), QPointF(15, 0));
      for (int deck = 0; deck < 2; ++deck) {
        QPainterPath trace;
        const double base = deck == 0 ? -4.5 : 4.5;
        const QColor colour = deck == 0 ? QColor(96, 255, 120) : QColor(255, 96, 80);
        for (int x = -15; x <= 15; ++x) {
          const double beat = std::fmod(x + 15 + deck * 3, 8.0);
          const double height = (beat < 1.5 ? 3.6 : 1.2 + 0.8 * noise(x, deck, 3)) *
                                ((x % 2) ? 1 : -1);
          if (x == -15) trace.moveTo(x, base + height);
          else trace.lineTo(x, base + height);
        }
        p.setPen(QPen(lit ? colour : colour.darker(115), 0.9));
        p.setBrush(Qt::NoBrush);
        p.drawPath(trace);
      }
      p.setPen(QPen(QColor(255, 255, 255, 160), 0.8));
      p.drawLine(QPointF(0.5, -8), QPointF(0.5, 8));
      break;
    }
    case 1: {  // folder tree and file list
      p.setPen(QPen(ink, 1));
      p.drawLine(QPointF(-13.5, -4), QPointF(-13.5, 7.5));
      p.drawLine(QPointF(-13.5, 1.5), QPointF(-10, 1.5));
      p.drawLine(QPointF(-13.5, 7.5), QPointF(-10, 7.5));
      QPainterPath folder;
      folder.moveTo(-15, -9);
      folder.lineTo(-10, -9);
      folder.lineTo(-8.5, -7.5);
      folder.lineTo(-3, -7.5);
      folder.lineTo(-3, -2);
      folder.lineTo(-15, -2);
      folder.closeSubpath();
      p.setPen(QPen(outline, 0.9));
      p.setBrush(QColor(240, 200, 72));
      p.drawPath(folder);
      p.setBrush(QColor(214, 170, 48));
      p.drawRect(QRectF(-10, -0.5, 6, 4));
      p.drawRect(QRectF(-10, 5.5, 6, 4));
      // The file list beside the tree.
      p.setBrush(QColor(244, 246, 250));
      p.drawRect(QRectF(1, -9, 15, 18));
      p.setPen(QPen(QColor(60, 90, 170), 1.2));
      for (int row = 0; row < 5; ++row) {
        p.drawLine(QPointF(3.5, -6 + row * 3.3), QPointF(13.5 - (row % 2) * 3, -6 + row * 3.3));
      }
      break;
    }
    case 2: {  // playlist: a numbered list with a note
      p.setPen(QPen(outline, 0.9));
      p.setBrush(QColor(244, 246, 250));
      p.drawRect(QRectF(-14, -9, 20, 18));
      for (int row = 0; row < 5; ++row) {
        const double y = -6 + row * 3.2;
        p.setPen(QPen(QColor(200, 60, 50), 1.2));
        p.drawLine(QPointF(-11.5, y), QPointF(-10, y));
        p.setPen(QPen(QColor(60, 90, 170), 1.2));
        p.drawLine(QPointF(-7.5, y), QPointF(3 - (row % 3) * 2, y));
      }
      p.setPen(QPen(outline, 0.9));
      p.setBrush(lit ? QColor(255, 200, 64) : QColor(96, 220, 120));
      p.drawEllipse(QPointF(9, 6), 3.6, 2.8);
      p.drawEllipse(QPointF(15, 4), 3.6, 2.8);
      p.setPen(QPen(outline, 1.6));
      p.drawLine(QPointF(12, 6), QPointF(12, -7));
      p.drawLine(QPointF(18, 4), QPointF(18, -9));
      p.drawLine(QPointF(12, -7), QPointF(18, -9));
      break;
    }
    case 3: {  // history: a clock with a backward arrow
      p.setPen(QPen(outline, 1));
      p.setBrush(QColor(244, 246, 250));
      p.drawEllipse(QPointF(0, 0), 9.5, 9.5);
      p.setPen(QPen(QColor(150, 156, 170), 0.8));
      for (int hour = 0; hour < 12; ++hour) {
        const double a = hour * std::numbers::pi / 6;
        p.drawLine(QPointF(7.2 * std::sin(a), -7.2 * std::cos(a)),
                   QPointF(8.6 * std::sin(a), -8.6 * std::cos(a)));
      }
      p.setPen(roundPen(outline, 1.5));
      p.drawLine(QPointF(0, 0), QPointF(0, -6));
      p.drawLine(QPointF(0, 0), QPointF(-4, 2.5));
      p.setPen(roundPen(lit ? QColor(255, 200, 64) : QColor(90, 170, 255), 1.8));
      p.setBrush(Qt::NoBrush);
      p.drawArc(QRectF(-12.5, -12.5, 25, 25), 20 * 16, 140 * 16);
      p.setPen(Qt::NoPen);
      p.setBrush(lit ? QColor(255, 200, 64) : QColor(90, 170, 255));
      p.drawPolygon(QPolygonF() << QPointF(-15.0, -3.0) << QPointF(-8.5, -4.5)
                                << QPointF(-12.5, 1.5));
      break;
    }
    case 4: {  // database search: a magnifier over a stack of discs
      for (int disc = 2; disc >= 0; --disc) {
        const QPointF at(-4 + disc * 0, -3 + disc * 2.5);
        QRadialGradient shine(at + QPointF(-2, -1), 9);
        shine.setColorAt(0, QColor(250, 250, 255));
        shine.setColorAt(1, QColor(150, 170, 200));
        p.setPen(QPen(outline, 0.9));
        p.setBrush(shine);
        p.drawEllipse(at, 10, 4);
      }
      p.setBrush(QColor(40, 44, 52));
      p.drawEllipse(QPointF(-4, -3), 2.2, 0.9);
      p.setPen(QPen(outline, 1));
      p.setBrush(QColor(200, 230, 255, 150));
      p.drawEllipse(QPointF(7, -2), 6, 6);
      p.setPen(roundPen(outline, 3.2));
      p.drawLine(QPointF(11.2, 2.4), QPointF(15.5, 7.5));
      p.setPen(roundPen(lit ? QColor(255, 200, 64) : QColor(200, 160, 90), 1.8));
      p.drawLine(QPointF(11.5, 2.8), QPointF(15.2, 7.2));
      p.setPen(QPen(QColor(255, 255, 255, 200), 1));
      p.setBrush(Qt::NoBrush);
      p.drawArc(QRectF(3, -6, 8, 8), 100 * 16, 70 * 16);
      break;
    }
    case 5: {  // help: a question mark in a round badge
      QRadialGradient badge(QPointF(-3, -3), 12);
      badge.setColorAt(0, lit ? QColor(255, 220, 120) : QColor(120, 170, 255));
      badge.setColorAt(1, lit ? QColor(180, 110, 10) : QColor(30, 70, 170));
      p.setPen(QPen(outline, 1));
      p.setBrush(badge);
      p.drawEllipse(QPointF(0, 0), 9.5, 9.5);
      p.restore();
      drawLettering(p, "?", std::round(c.x() - 0.5) - 1, std::round(c.y() - 0.5) - 5, Align::Left,
                    Lettering{1.5, 1.0, 2.0, 0.0}, QColor(255, 255, 255), 1.8);
      return;
    }
    default:
      break;
  }
  p.restore();
}

namespace {

// ---- logo and window keys ----

void paintLogo(QPainter& p) {
  chromeLettering(p, kLogoText, kLogoLeft, kLogoTop, kLogoUnit, 1.5, QColor(8, 8, 14));
  drawLettering(p, kTagLine, kLogoLeft + 4, 34, Align::Left, kSmallPrint, kLegendDim);
}

void paintWindowKey(QPainter& p, const Box& box, bool close, bool pressed) {
  const QRectF key(box.left + 2.5, 3.5, box.width() - 5, 19);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath shape;
  shape.addRoundedRect(key, 3, 3);
  softShadow(p, shape, QPointF(1, 1.5), 1.5, 110);
  QLinearGradient face(key.topLeft(), key.bottomLeft());
  face.setColorAt(0, pressed ? kKeyDownTop : QColor(150, 156, 168));
  face.setColorAt(1, pressed ? kKeyDownBottom : QColor(58, 62, 72));
  p.setPen(QPen(QColor(4, 4, 6), 1));
  p.setBrush(face);
  p.drawPath(shape);
  if (!pressed) {
    p.setPen(QPen(QColor(255, 255, 255, 110), 1));
    p.drawLine(QPointF(key.left() + 2.5, key.top() + 1), QPointF(key.right() - 2.5, key.top() + 1));
  }
  const QPointF c = key.center() + (pressed ? QPointF(0.6, 0.8) : QPointF(0, 0));
  const QColor ink = pressed ? (close ? kCloseLit : kCaptionLit) : QColor(16, 18, 22);
  p.setPen(roundPen(ink, 2.0));
  if (close) {
    p.drawLine(c + QPointF(-3.5, -3.5), c + QPointF(3.5, 3.5));
    p.drawLine(c + QPointF(3.5, -3.5), c + QPointF(-3.5, 3.5));
  } else {
    p.drawLine(c + QPointF(-4, 4), c + QPointF(4, 4));
  }
  p.restore();
}

}  // namespace

QImage drawUpperHalf(bool pressed) {
  QImage image(800, 300, QImage::Format_RGB32);
  QPainter p(&image);
  paintFrame(p);
  paintLogo(p);
  for (int view = 0; view < 6; ++view) paintViewKey(p, view, pressed);
  paintWindowKey(p, kMinimiseButton, false, pressed);
  paintWindowKey(p, kCloseButton, true, pressed);
  return image;
}

}  // namespace mixotron::skinart
