// The deck panel: the lower half of the mixer's screen. Each deck has its time and
// tempo displays, a turntable platter, a pitch arc with its marker track, and a
// crescent of round buttons; the volume pad sits between the decks. The active
// deck's side wears the green scheme, the other side the red one.
//
// The run-time drawing of the mixer writes into the display boxes, turns the
// platter hand and moves the markers, always after restoring the rectangle from
// this picture: so the boxes stay clean and every control sits exactly where the
// mixer hit-tests it (skin_layout.h).
#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <QPainterPathStroker>

#include <cmath>
#include <numbers>

#include "resources/skin/skin_layout.h"
#include "resources/skin/skin_paint.h"
#include "resources/skin/skin_pictures.h"
#include "resources/skin/stroke_font.h"

namespace mixotron::skinart {

namespace {

// ---- colours ----
const QColor kPanelMetal(50, 54, 62);        // dark anodised face plate
const double kPanelBrushing = 9.0;
const QColor kBevelLight(150, 158, 172);
const QColor kBevelDark(6, 7, 10);
const QColor kLegend(196, 202, 212);         // screen-printed legends
const QColor kLegendDim(118, 126, 140);
const QColor kDisplayFill(8, 8, 16);          // time, tempo and title boxes (yellow/green text)
const QColor kLcdFill(152, 176, 136);        // pitch percentage box (black text)
const QColor kVinyl(14, 14, 17);
const QColor kGrooveLight(54, 54, 62);
const QColor kCapTop(118, 124, 136);         // button caps, lit from the upper left
const QColor kCapBottom(30, 32, 38);
const QColor kCapLegend(236, 240, 246);
const QColor kSlotFill(10, 10, 14);
const QColor kPadGlass(20, 32, 40);
const QColor kPadGrid(52, 86, 104);
const QColor kPadEdge(96, 150, 176);

// The two colour schemes: what is green on the active side is red on the other.
struct Scheme {
  QColor bright;  // lit LEDs, glowing legends
  QColor mid;     // label of the record, select button
  QColor dark;    // unlit LEDs
  QColor trim;    // thin printed trim lines
};
const Scheme kActiveScheme{{110, 255, 130}, {36, 170, 70}, {18, 70, 32}, {60, 200, 96}};
const Scheme kOtherScheme{{255, 92, 72}, {184, 44, 34}, {76, 20, 18}, {214, 70, 56}};

// ---- texts ----
const char* const kDeckLetter[2] = {"A", "B"};
const char* const kTimeLegend = "TIME";
const char* const kBpmLegend = "BPM";
const char* const kLockLegend = "LOCK";
const char* const kTrackLegend = "TRACK";
const char* const kPadLegend = "VOLUME";
const char* const kDeckLegend = "DECK";
const char* const kBadgeName = "MIXOTRON";
const char* const kBadgeModel = "TWIN DECK";

// ---- geometry beyond the mixer's own places ----
const double kSmallBezelOuter = 16.5;   // chrome ring of a small button (static)
const double kSmallBezelInner = 14.0;
const double kSmallLedInner = 11.6;     // LED ring between the cap and the bezel
const double kSmallLegendWidth = 20.0;  // widest legend set at full width on a small cap
const double kBigBezelOuter = 29.5;
const double kBigBezelInner = 26.6;
const double kBigLedInner = 23.4;
const double kPlatterWell = 79.0;        // the platter's sunken well
const double kSlotInner = 116.0;         // the pitch marker's slot
const double kSlotOuter = 124.0;
const double kArcTopAngle = 0.60;        // slot ends, radians; the marker runs 0.526..-0.95
const double kArcBottomAngle = -1.03;

const Lettering kSmallPrint{1.0, 1.0, 2.0, 0.0};
const Lettering kCondensedPrint{1.0, 0.75, 2.0, 0.0};

QPointF buttonCentre(const SkinButton& button) {
  return pixelCentre(button.hit.x, button.hit.y);
}

QPointF arcPoint(int deck, double angle, double radius) {
  const DeckLayout& d = kDecks[deck];
  return {d.arcCentreX + d.arcSide * radius * std::cos(angle),
          kArcCentreY - radius * std::sin(angle)};
}

// ---- the face plate ----

void paintFacePlate(QPainter& p) {
  p.drawImage(0, 0, brushedMetal(800, 300, kPanelMetal, kPanelBrushing, 11));
  // The seam to the upper half and the bottom edge of the plate.
  p.fillRect(QRect(0, 0, 800, 1), QColor(150, 158, 172));
  p.fillRect(QRect(0, 1, 800, 1), QColor(96, 102, 114));
  p.fillRect(QRect(0, 298, 800, 1), QColor(22, 24, 28));
  p.fillRect(QRect(0, 299, 800, 1), QColor(4, 4, 6));
  // Light falling on the plate from the upper left.
  QLinearGradient light(0, 0, 800, 300);
  light.setColorAt(0, QColor(255, 255, 255, 22));
  light.setColorAt(0.5, QColor(255, 255, 255, 0));
  light.setColorAt(1, QColor(0, 0, 0, 30));
  p.fillRect(QRect(0, 2, 800, 296), light);
  for (const QPointF at : {QPointF(7.5, 8.5), QPointF(7.5, 290.5), QPointF(792.5, 8.5),
                           QPointF(792.5, 290.5)}) {
    screw(p, at, 3.2, 30 + at.x() * 0.1 + at.y() * 0.3);
  }
}

// ---- display boxes: clean dark glass, the mixer prints into them ----

void paintDisplayBox(QPainter& p, const Box& box, const QColor& fill, const Scheme& scheme) {
  const QRectF inner = toRectF(box);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  // A sunk bezel three pixels wide outside the glass, with a thin trim line.
  bevelAround(p, inner, 3, true, kBevelLight, kBevelDark);
  p.setPen(withAlpha(scheme.trim, 110));
  p.setBrush(Qt::NoBrush);
  p.drawRect(inner.adjusted(-4, -4, 3, 3));
  p.fillRect(inner, fill);
  p.restore();
}

// A deck's display boxes with their legends.
void paintDisplays(QPainter& p, int deck, const Scheme& scheme) {
  const DeckLayout& d = kDecks[deck];
  const bool left = deck == 0;
  paintDisplayBox(p, d.timeBox, kDisplayFill, scheme);
  drawLettering(p, kTimeLegend, left ? d.timeBox.left - 4 : d.timeBox.right + 3,
                d.timeBox.bottom + 6, left ? Align::Left : Align::Right, kSmallPrint, kLegendDim);
  paintDisplayBox(p, d.tempoBox, kDisplayFill, scheme);
  paintDisplayBox(p, d.titleBox, kDisplayFill, scheme);
  drawLettering(p, kTrackLegend, left ? d.titleBox.left - 4 : d.titleBox.right + 3,
                d.titleBox.top - 14, left ? Align::Left : Align::Right, kSmallPrint, kLegendDim);
  paintDisplayBox(p, d.pitchTextBox, kLcdFill, scheme);
}

// ---- tempo lock: a small vertical toggle with a padlock ----

void paintTempoLock(QPainter& p, int deck, const Scheme& scheme) {
  const Box& lock = kDecks[deck].tempoLock;
  const QRectF body = toRectF(lock);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  softShadow(p, [&] {
    QPainterPath path;
    path.addRoundedRect(body, 2.5, 2.5);
    return path;
  }(), QPointF(1, 1.5), 1.5, 110);
  QLinearGradient face(body.topLeft(), body.bottomRight());
  face.setColorAt(0, QColor(170, 176, 188));
  face.setColorAt(1, QColor(60, 64, 74));
  p.setPen(QPen(QColor(10, 10, 14), 1));
  p.setBrush(face);
  p.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
  // Padlock: shackle and body.
  const double cx = body.center().x();
  p.setPen(roundPen(QColor(24, 26, 30), 1.2));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(cx - 2.2, body.top() + 3.0, 4.4, 5.0), 0, 180 * 16);
  p.drawLine(QPointF(cx - 2.2, body.top() + 5.5), QPointF(cx - 2.2, body.top() + 7.5));
  p.drawLine(QPointF(cx + 2.2, body.top() + 5.5), QPointF(cx + 2.2, body.top() + 7.5));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(24, 26, 30));
  p.drawRoundedRect(QRectF(cx - 3.2, body.top() + 7.5, 6.4, 5.0), 1, 1);
  // A small LED window at the foot of the toggle.
  p.setBrush(scheme.dark);
  p.drawRoundedRect(QRectF(cx - 2.5, body.bottom() - 5.5, 5, 3), 1, 1);
  p.restore();
  // "BPM" above and "LOCK" below, set flush with the side away from the tempo box.
  const bool left = deck == 0;
  const double edge = left ? lock.right - 1 : lock.left;
  const Align align = left ? Align::Right : Align::Left;
  drawLettering(p, kBpmLegend, edge, lock.top - 10, align, kSmallPrint, kLegendDim);
  drawLettering(p, kLockLegend, edge, lock.bottom + 3, align, kSmallPrint, kLegendDim);
}

// ---- the platter ----

void paintPlatter(QPainter& p, int deck, const Scheme& scheme) {
  const DeckLayout& d = kDecks[deck];
  const QPointF c = pixelCentre(d.platterCircle.x, d.platterCircle.y);
  const double r = d.platterCircle.radius + 0.5;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);

  // The well the platter turns in, and its shadow.
  QPainterPath well;
  well.addEllipse(c, kPlatterWell, kPlatterWell);
  p.fillPath(well, QColor(12, 13, 16));
  chromeRing(p, c, kPlatterWell - 1.6, kPlatterWell + 0.6, deck);
  QRadialGradient wellShade(c + QPointF(-4, -5), kPlatterWell);
  wellShade.setColorAt(0.85, QColor(0, 0, 0, 0));
  wellShade.setColorAt(1.0, QColor(0, 0, 0, 160));
  p.fillPath(well, wellShade);
  QPainterPath disc;
  disc.addEllipse(c, r, r);
  softShadow(p, disc, QPointF(2, 3), 3, 120);

  // Rim: turned aluminium with two rows of strobe dots.
  const QImage rim = spunMetal(int(2 * r) + 2, QColor(168, 172, 180), 10, 40 + deck);
  p.save();
  p.setClipPath(disc);
  p.drawImage(QPointF(c.x() - r - 1, c.y() - r - 1), rim);
  p.restore();
  p.setPen(Qt::NoPen);
  for (int row = 0; row < 2; ++row) {
    const int count = row == 0 ? 90 : 84;
    const double radius = row == 0 ? r - 2.4 : r - 5.2;
    p.setBrush(row == 0 ? QColor(34, 36, 42) : QColor(54, 56, 64));
    for (int i = 0; i < count; ++i) {
      const double a = 2 * std::numbers::pi * (i + 0.5 * row) / count;
      p.drawEllipse(QPointF(c.x() + radius * std::sin(a), c.y() - radius * std::cos(a)), 0.85,
                    0.85);
    }
  }

  // The record: black vinyl, grooves in bands, a moving sheen.
  const double vinyl = r - 7.5;
  p.setBrush(kVinyl);
  p.drawEllipse(c, vinyl, vinyl);
  p.setBrush(Qt::NoBrush);
  const double gaps[] = {33.5, 44.0, 54.5};  // the quiet rings between tracks
  for (double radius = 25.0; radius < vinyl - 0.8; radius += 1.0) {
    bool gap = false;
    for (const double g : gaps) gap = gap || std::abs(radius - g) < 1.0;
    const double tone = noise(int(radius * 4), deck, 5);
    const QColor groove = gap ? QColor(36, 36, 42) : mixColour(kVinyl, kGrooveLight, 0.15 + 0.35 * tone);
    p.setPen(QPen(groove, 0.6));
    p.drawEllipse(c, radius, radius);
  }
  QConicalGradient sheen(c, 45);
  for (int i = 0; i <= 8; ++i) {
    const double t = i / 8.0;
    const int a = (i % 4 == 0) ? 95 : (i % 2 == 0 ? 0 : 18);
    sheen.setColorAt(t, QColor(200, 210, 230, a));
  }
  QPainterPath vinylRing;
  vinylRing.addEllipse(c, vinyl, vinyl);
  vinylRing.addEllipse(c, 24.0, 24.0);
  p.fillPath(vinylRing, sheen);
  p.setPen(QPen(QColor(70, 72, 80), 0.8));
  p.drawEllipse(c, vinyl, vinyl);

  // The label in the deck's colour, with the deck letter and the spindle.
  QRadialGradient label(c + QPointF(-6, -7), 30);
  label.setColorAt(0, scheme.bright);
  label.setColorAt(0.55, scheme.mid);
  label.setColorAt(1, scheme.dark);
  p.setPen(QPen(QColor(0, 0, 0, 160), 1));
  p.setBrush(label);
  p.drawEllipse(c, 22.0, 22.0);
  p.setPen(QPen(withAlpha(QColor(255, 255, 255), 60), 0.8));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, 17.0, 17.0);
  p.restore();
  drawLettering(p, kDeckLetter[deck], c.x() - 0.5, c.y() - 15.5, Align::Centre,
                Lettering{1.4, 1.0, 2.0, 0.0}, QColor(8, 12, 8, 230), 1.5);
  drawLettering(p, "33", c.x() - 0.5, c.y() + 8.5, Align::Centre, kSmallPrint,
                QColor(8, 12, 8, 200));
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  QRadialGradient spindle(c + QPointF(-1, -1), 3.5);
  spindle.setColorAt(0, QColor(250, 250, 255));
  spindle.setColorAt(1, QColor(90, 94, 104));
  p.setPen(QPen(QColor(20, 20, 24), 0.8));
  p.setBrush(spindle);
  p.drawEllipse(c, 2.8, 2.8);
  p.restore();
}

// ---- the pitch arc: a slot with a scale, the marker runs in it ----

void paintPitchArc(QPainter& p, int deck, const Scheme& scheme) {
  const DeckLayout& d = kDecks[deck];
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  // The slot: an annulus sector with round ends.
  QPainterPath centreLine;
  const int steps = 64;
  for (int i = 0; i <= steps; ++i) {
    const double a = kArcTopAngle + (kArcBottomAngle - kArcTopAngle) * i / steps;
    const QPointF at = arcPoint(deck, a, kArcRadius) + QPointF(0.5, 0.5);
    if (i == 0) {
      centreLine.moveTo(at);
    } else {
      centreLine.lineTo(at);
    }
  }
  QPainterPathStroker stroker;
  stroker.setWidth(kSlotOuter - kSlotInner);
  stroker.setCapStyle(Qt::RoundCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  const QPainterPath slot = stroker.createStroke(centreLine).simplified();
  stroker.setWidth(kSlotOuter - kSlotInner + 5);
  const QPainterPath lip = stroker.createStroke(centreLine).simplified();
  QLinearGradient lipLight(QPointF(d.arcCentreX - 130, 10), QPointF(d.arcCentreX + 130, 280));
  lipLight.setColorAt(0, QColor(20, 20, 24));
  lipLight.setColorAt(1, QColor(150, 156, 168));
  p.fillPath(lip, lipLight);
  p.fillPath(slot, kSlotFill);
  p.setClipPath(slot);
  p.setPen(QPen(QColor(0, 0, 0, 200), 2.5));
  p.drawPath(slot.translated(1.2, 1.5));
  p.setClipping(false);
  // A faint coloured centre line in the slot, like a lit guide.
  p.setPen(roundPen(withAlpha(scheme.dark, 255), 1.0));
  p.drawPath(centreLine);

  // Scale: a tick every percent, long ones at 0, 5 and 10.
  for (int percent = -10; percent <= 10; ++percent) {
    const double pitch = 4096.0 * (1.0 + percent / 100.0);
    const double a = pitchAngle(pitch);
    const bool major = percent % 5 == 0;
    const double from = kSlotOuter + 3.5;
    const double to = from + (major ? 6.0 : 3.0);
    const QPointF a0 = arcPoint(deck, a, from) + QPointF(0.5, 0.5);
    const QPointF a1 = arcPoint(deck, a, to) + QPointF(0.5, 0.5);
    p.setPen(roundPen(percent == 0 ? scheme.bright : (major ? kLegend : kLegendDim),
                      major ? 1.3 : 1.0));
    p.drawLine(a0, a1);
  }
  p.restore();
  // Numbers inside the arc; the zero is the pitch-zero button itself.
  const struct {
    int percent;
    const char* text;
  } numbers[] = {{-10, "-10"}, {-5, "-5"}, {5, "+5"}, {10, "+10"}};
  for (const auto& number : numbers) {
    const double a = pitchAngle(4096.0 * (1.0 + number.percent / 100.0));
    const QPointF at = arcPoint(deck, a, 102.0);
    drawLettering(p, number.text, std::round(at.x()), std::round(at.y()) - 3, Align::Centre,
                  kSmallPrint, kLegend);
  }
}

// ---- round buttons ----

// What a button says and shows.
struct ButtonFace {
  const char* legend;
  enum class Symbol { None, Play, Pause, Cue, Memo, Jump, Sync } symbol;
};

ButtonFace faceOf(ButtonKind kind) {
  switch (kind) {
    case ButtonKind::Play: return {"PLAY", ButtonFace::Symbol::Play};
    case ButtonKind::Pause: return {"PAUSE", ButtonFace::Symbol::Pause};
    case ButtonKind::Cue: return {"CUE", ButtonFace::Symbol::Cue};
    case ButtonKind::Memo: return {"MEMO", ButtonFace::Symbol::Memo};
    case ButtonKind::BeatJump: return {"JUMP", ButtonFace::Symbol::Jump};
    case ButtonKind::Sync: return {"SYNC", ButtonFace::Symbol::Sync};
    default: return {"", ButtonFace::Symbol::None};
  }
}

void paintSymbol(QPainter& p, ButtonFace::Symbol symbol, QPointF at, double size,
                 const QColor& colour) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  const double s = size;
  switch (symbol) {
    case ButtonFace::Symbol::Play: {
      QPolygonF triangle;
      triangle << at + QPointF(-s * 0.45, -s * 0.55) << at + QPointF(s * 0.6, 0)
               << at + QPointF(-s * 0.45, s * 0.55);
      p.drawPolygon(triangle);
      break;
    }
    case ButtonFace::Symbol::Pause:
      p.drawRect(QRectF(at.x() - s * 0.5, at.y() - s * 0.5, s * 0.34, s));
      p.drawRect(QRectF(at.x() + s * 0.16, at.y() - s * 0.5, s * 0.34, s));
      break;
    case ButtonFace::Symbol::Cue: {
      // Back to the mark: a bar and a triangle pointing at it.
      p.drawRect(QRectF(at.x() - s * 0.6, at.y() - s * 0.5, s * 0.25, s));
      QPolygonF triangle;
      triangle << at + QPointF(s * 0.6, -s * 0.5) << at + QPointF(-s * 0.25, 0)
               << at + QPointF(s * 0.6, s * 0.5);
      p.drawPolygon(triangle);
      break;
    }
    case ButtonFace::Symbol::Memo: {
      // A pin: set the mark here.
      p.drawEllipse(QPointF(at.x(), at.y() - s * 0.2), s * 0.32, s * 0.32);
      QPolygonF point;
      point << at + QPointF(-s * 0.25, -s * 0.05) << at + QPointF(0, s * 0.6)
            << at + QPointF(s * 0.25, -s * 0.05);
      p.drawPolygon(point);
      break;
    }
    case ButtonFace::Symbol::Jump: {
      // Skip one beat forward: a triangle against a bar.
      QPolygonF triangle;
      triangle << at + QPointF(-s * 0.6, -s * 0.5) << at + QPointF(s * 0.25, 0)
               << at + QPointF(-s * 0.6, s * 0.5);
      p.drawPolygon(triangle);
      p.drawRect(QRectF(at.x() + s * 0.35, at.y() - s * 0.5, s * 0.25, s));
      break;
    }
    case ButtonFace::Symbol::Sync: {
      // Two arrows meeting: bring the beats together.
      p.setPen(roundPen(colour, s * 0.16));
      p.setBrush(Qt::NoBrush);
      p.drawLine(at + QPointF(-s * 0.9, -s * 0.25), at + QPointF(s * 0.7, -s * 0.25));
      p.drawLine(at + QPointF(s * 0.9, s * 0.25), at + QPointF(-s * 0.7, s * 0.25));
      p.setPen(Qt::NoPen);
      p.setBrush(colour);
      QPolygonF right;
      right << at + QPointF(s * 0.45, -s * 0.5) << at + QPointF(s * 0.95, -s * 0.25)
            << at + QPointF(s * 0.45, 0);
      QPolygonF left;
      left << at + QPointF(-s * 0.45, 0) << at + QPointF(-s * 0.95, s * 0.25)
           << at + QPointF(-s * 0.45, s * 0.5);
      p.drawPolygon(right);
      p.drawPolygon(left);
      break;
    }
    case ButtonFace::Symbol::None:
      break;
  }
  p.restore();
}

// The static part of a round button: drop shadow, chrome bezel and the LED well.
void paintButtonBezel(QPainter& p, QPointF c, double bezelOuter, double bezelInner) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath outer;
  outer.addEllipse(c, bezelOuter, bezelOuter);
  softShadow(p, outer, QPointF(1.2, 1.8), 2.0, 120);
  chromeRing(p, c, bezelInner, bezelOuter, int(c.x() + c.y()));
  p.setPen(QPen(QColor(0, 0, 0, 180), 1.0));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, bezelOuter - 0.5, bezelOuter - 0.5);
  p.restore();
}

// The moving part: LED ring and cap, normal or pressed. Stays inside the
// bezel's inner radius, so the pressed look fits its rectangle.
void paintButtonCap(QPainter& p, QPointF c, double ledOuter, double ledInner,
                    const Scheme& scheme, bool pressed, const QColor& capTint) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath led;
  led.addEllipse(c, ledOuter, ledOuter);
  led.addEllipse(c, ledInner, ledInner);
  if (pressed) {
    QRadialGradient lit(c, ledOuter);
    lit.setColorAt(ledInner / ledOuter, scheme.bright);
    lit.setColorAt(1.0, scheme.mid);
    p.fillPath(led, lit);
  } else {
    p.fillPath(led, scheme.dark);
    p.setPen(QPen(withAlpha(scheme.mid, 90), 0.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, (ledInner + ledOuter) / 2, (ledInner + ledOuter) / 2);
  }
  p.setPen(QPen(QColor(0, 0, 0, 200), 0.9));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, ledInner, ledInner);

  const QPointF capCentre = pressed ? c + QPointF(0.6, 0.8) : c;
  const double capRadius = ledInner - 0.9;
  QRadialGradient cap(capCentre + QPointF(-capRadius * 0.45, -capRadius * 0.55),
                      capRadius * 1.7);
  if (pressed) {
    cap.setColorAt(0.0, mixColour(capTint, QColor(0, 0, 0), 0.45));
    cap.setColorAt(1.0, mixColour(kCapBottom, QColor(0, 0, 0), 0.4));
  } else {
    cap.setColorAt(0.0, mixColour(capTint, QColor(255, 255, 255), 0.25));
    cap.setColorAt(0.45, capTint);
    cap.setColorAt(1.0, kCapBottom);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(cap);
  p.drawEllipse(capCentre, capRadius, capRadius);
  if (pressed) {
    // Pushed in: a shadow under the upper left rim of the bezel, and the LED's light on it.
    QRadialGradient inset(c + QPointF(1.5, 2), capRadius + 1.5);
    inset.setColorAt(0.78, QColor(0, 0, 0, 0));
    inset.setColorAt(1.0, QColor(0, 0, 0, 170));
    p.setBrush(inset);
    p.drawEllipse(capCentre, capRadius, capRadius);
    QRadialGradient spill(capCentre, capRadius);
    spill.setColorAt(0.6, withAlpha(scheme.bright, 0));
    spill.setColorAt(1.0, withAlpha(scheme.bright, 70));
    p.setBrush(spill);
    p.drawEllipse(capCentre, capRadius, capRadius);
  } else {
    // The dome's highlight.
    QRadialGradient shine(capCentre + QPointF(-capRadius * 0.35, -capRadius * 0.45),
                          capRadius * 0.55);
    shine.setColorAt(0, QColor(255, 255, 255, 90));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(shine);
    p.drawEllipse(capCentre, capRadius, capRadius);
  }
  p.restore();
}

void paintRoundButton(QPainter& p, const SkinButton& button, const Scheme& scheme,
                      bool pressed) {
  const QPointF c = buttonCentre(button);
  const bool big = button.hit.radius > 20;
  const double bezelOuter = big ? kBigBezelOuter : kSmallBezelOuter;
  const double bezelInner = big ? kBigBezelInner : kSmallBezelInner;
  const double ledInner = big ? kBigLedInner : kSmallLedInner;
  paintButtonBezel(p, c, bezelOuter, bezelInner);

  const bool select = button.kind == ButtonKind::Select;
  const QColor tint = select ? scheme.mid : kCapTop;
  paintButtonCap(p, c, bezelInner, ledInner, scheme, pressed, tint);

  const QPointF at = pressed ? c + QPointF(0.6, 0.8) : c;
  const QColor ink = pressed ? scheme.bright : kCapLegend;
  if (select) {
    const QColor selectInk = pressed ? QColor(255, 255, 255) : QColor(240, 255, 240);
    drawLettering(p, kDeckLegend, std::round(at.x() - 0.5), std::round(at.y() - 0.5) - 12,
                  Align::Centre, kSmallPrint, selectInk);
    drawLettering(p, kDeckLetter[button.deck], std::round(at.x() - 0.5),
                  std::round(at.y() - 0.5) - 2, Align::Centre, Lettering{2.2, 1.0, 2.0, 0.0},
                  selectInk, 2.4);
    return;
  }
  const ButtonFace face = faceOf(button.kind);
  if (big) {
    paintSymbol(p, face.symbol, at + QPointF(0, -7.5), 11.0, ink);
    drawLettering(p, face.legend, std::round(at.x() - 0.5), std::round(at.y() - 0.5) + 2,
                  Align::Centre, Lettering{1.5, 1.0, 2.0, 0.0}, ink, 1.5);
  } else {
    paintSymbol(p, face.symbol, at + QPointF(0, -4.0), 6.0, ink);
    // A legend too wide for the cap at full width is set condensed.
    const Lettering& fit = letteringWidth(face.legend, kSmallPrint) > kSmallLegendWidth
                               ? kCondensedPrint
                               : kSmallPrint;
    drawLettering(p, face.legend, std::round(at.x() - 0.5), std::round(at.y() - 0.5) + 1,
                  Align::Centre, fit, ink);
  }
}

// The pitch-zero key: a small square key just inside the arc at its 0 % mark.
void paintPitchZero(QPainter& p, const SkinButton& button, const Scheme& scheme, bool pressed) {
  const QRectF frame = toRectF(button.pressedLook).adjusted(1, 1, -1, -1);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath well;
  well.addRoundedRect(frame, 3, 3);
  p.fillPath(well, QColor(8, 8, 10));
  const QRectF key = pressed ? frame.adjusted(1.8, 1.9, -1.2, -1.1) : frame.adjusted(1.2, 1.2, -1.8, -1.8);
  QLinearGradient face(key.topLeft(), key.bottomRight());
  if (pressed) {
    face.setColorAt(0, QColor(40, 42, 48));
    face.setColorAt(1, QColor(70, 74, 84));
  } else {
    face.setColorAt(0, QColor(176, 182, 194));
    face.setColorAt(1, QColor(62, 66, 76));
  }
  p.setPen(QPen(QColor(0, 0, 0, 200), 0.8));
  p.setBrush(face);
  p.drawRoundedRect(key, 2, 2);
  p.restore();
  const QColor ink = pressed ? scheme.bright : QColor(20, 22, 26);
  drawLettering(p, "0", std::round(key.center().x() - 0.5), std::round(key.center().y() - 0.5) - 3,
                Align::Centre, kSmallPrint, ink);
}

// ---- the volume pad: a glass diamond with a level grid ----

QPolygonF padDiamond(double grow) {
  // Corners through the marker's centre positions for full, silent, deck 0, deck 1.
  const QPointF top(padMarkerX(256, 256) + 5.5, padMarkerY(256, 256) + 5.5);
  const QPointF bottom(padMarkerX(0, 0) + 5.5, padMarkerY(0, 0) + 5.5);
  const QPointF left(padMarkerX(256, 0) + 5.5, padMarkerY(256, 0) + 5.5);
  const QPointF right(padMarkerX(0, 256) + 5.5, padMarkerY(0, 256) + 5.5);
  const double g = grow * std::numbers::sqrt2;
  return QPolygonF() << top + QPointF(0, -g) << right + QPointF(g, 0)
                     << bottom + QPointF(0, g) << left + QPointF(-g, 0);
}

void paintVolumePad(QPainter& p, const Scheme schemes[2]) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath rim;
  rim.addPolygon(padDiamond(4.6));
  rim.closeSubpath();
  QPainterPath glass;
  glass.addPolygon(padDiamond(2.6));
  glass.closeSubpath();
  softShadow(p, rim, QPointF(1.5, 2), 2, 120);
  QLinearGradient rimLight(QPointF(333, 78), QPointF(466, 211));
  rimLight.setColorAt(0, QColor(220, 226, 236));
  rimLight.setColorAt(0.5, QColor(110, 116, 128));
  rimLight.setColorAt(1, QColor(40, 42, 50));
  p.fillPath(rim, rimLight);
  QLinearGradient depth(QPointF(399, 78), QPointF(399, 211));
  depth.setColorAt(0, mixColour(kPadGlass, QColor(70, 110, 130), 0.35));
  depth.setColorAt(1, mixColour(kPadGlass, QColor(0, 0, 0), 0.4));
  p.fillPath(glass, depth);
  // The grid: lines of equal level for each deck, every eighth of the range.
  p.setClipPath(glass);
  for (int i = 1; i < 8; ++i) {
    const int level = i * 32;
    p.setPen(QPen(i == 4 ? kPadEdge : kPadGrid, i == 4 ? 1.0 : 0.8));
    // Deck 0 held at `level`: deck 1 runs from 0 to 256.
    p.drawLine(QPointF(padMarkerX(level, 0) + 5.5, padMarkerY(level, 0) + 5.5),
               QPointF(padMarkerX(level, 256) + 5.5, padMarkerY(level, 256) + 5.5));
    p.drawLine(QPointF(padMarkerX(0, level) + 5.5, padMarkerY(0, level) + 5.5),
               QPointF(padMarkerX(256, level) + 5.5, padMarkerY(256, level) + 5.5));
  }
  // The reflection across the glass.
  QLinearGradient reflection(QPointF(340, 80), QPointF(420, 170));
  reflection.setColorAt(0, QColor(255, 255, 255, 40));
  reflection.setColorAt(0.5, QColor(255, 255, 255, 8));
  reflection.setColorAt(0.51, QColor(255, 255, 255, 0));
  p.fillPath(glass, reflection);
  p.setClipping(false);
  p.setPen(QPen(QColor(0, 0, 0, 200), 1.0));
  p.setBrush(Qt::NoBrush);
  p.drawPath(glass);
  p.restore();
  // Corner legends: each deck at its own corner, in its own colour.
  drawLettering(p, kDeckLetter[0], 341, 120, Align::Centre, Lettering{1.4, 1.0, 2.0, 0.0},
                schemes[0].bright, 1.3);
  drawLettering(p, kDeckLetter[1], 457, 120, Align::Centre, Lettering{1.4, 1.0, 2.0, 0.0},
                schemes[1].bright, 1.3);
  drawLettering(p, "MAX", 359, 81, Align::Centre, kCondensedPrint, kLegendDim);
  drawLettering(p, "OFF", 359, 201, Align::Centre, kCondensedPrint, kLegendDim);
  drawLettering(p, kPadLegend, 399, 216, Align::Centre, kSmallPrint, kLegend);
}

// ---- decoration between the decks ----

void paintCentreBadge(QPainter& p) {
  const QRectF plate(359, 12, 82, 48);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath shape;
  shape.addRoundedRect(plate, 5, 5);
  softShadow(p, shape, QPointF(1.2, 1.8), 2, 110);
  QLinearGradient face(plate.topLeft(), plate.bottomLeft());
  face.setColorAt(0, QColor(30, 32, 40));
  face.setColorAt(1, QColor(14, 15, 20));
  p.fillPath(shape, face);
  p.setPen(QPen(withAlpha(kBevelLight, 120), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(plate.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
  for (const double x : {plate.left() + 5.5, plate.right() - 5.5}) {
    screw(p, QPointF(x, plate.top() + 5.5), 1.8, 45);
    screw(p, QPointF(x, plate.bottom() - 5.5), 1.8, 135);
  }
  p.restore();
  chromeLettering(p, kBadgeName, plate.left() + 6, plate.top() + 13, 1.55, 1.6, QColor(6, 6, 10));
  drawLettering(p, kBadgeModel, plate.center().x() - 0.5, plate.top() + 30, Align::Centre,
                kSmallPrint, kLegend);
}

// A tone arm parked on its rest beside the platter, on the outer side of the deck.
void paintToneArm(QPainter& p, int deck) {
  const double side = deck == 0 ? 1.0 : -1.0;
  const double pivotX = deck == 0 ? 38.5 : 760.5;
  const QPointF pivot(pivotX, 112.5);
  const QPointF rest(pivotX + side * 14, 196.5);
  const QPointF head(pivotX + side * 16, 214.5);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  // Base plate and the arm rest post.
  QPainterPath base;
  base.addEllipse(pivot, 15, 15);
  softShadow(p, base, QPointF(1.5, 2.5), 2.5, 120);
  chromeRing(p, pivot, 11, 15, deck + 5);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(22, 24, 28));
  p.drawEllipse(pivot, 11, 11);
  QPainterPath post;
  post.addEllipse(rest, 4, 4);
  softShadow(p, post, QPointF(1, 1.5), 1.5, 120);
  p.setBrush(QColor(30, 32, 38));
  p.drawEllipse(rest, 4, 4);
  // The counterweight behind the pivot.
  const QRectF weight(pivot.x() - 6, pivot.y() - 29, 12, 14);
  QLinearGradient turned(weight.topLeft(), weight.topRight());
  turned.setColorAt(0, QColor(70, 74, 84));
  turned.setColorAt(0.35, QColor(230, 234, 240));
  turned.setColorAt(1, QColor(60, 64, 72));
  softShadow(p, [&] {
    QPainterPath w;
    w.addRoundedRect(weight, 2, 2);
    return w;
  }(), QPointF(1.5, 2), 2, 110);
  p.setBrush(turned);
  p.setPen(QPen(QColor(10, 10, 12), 0.8));
  p.drawRoundedRect(weight, 2, 2);
  // The arm: a chrome tube from the pivot down over the rest, bending to the head.
  QPainterPath arm;
  arm.moveTo(pivot + QPointF(0, -16));
  arm.lineTo(pivot);
  arm.lineTo(rest + QPointF(-side * 1, -12));
  arm.quadTo(rest + QPointF(0, -2), head);
  p.setBrush(Qt::NoBrush);
  p.save();
  p.translate(2, 3);
  p.setPen(QPen(QColor(0, 0, 0, 90), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(arm);
  p.restore();
  p.setPen(QPen(QColor(12, 12, 16), 4.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(arm);
  p.setPen(QPen(QColor(200, 206, 216), 2.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(arm);
  p.setPen(QPen(QColor(255, 255, 255, 200), 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(arm.translated(-0.6, -0.4));
  // Pivot cap.
  QRadialGradient cap(pivot + QPointF(-2.5, -2.5), 8);
  cap.setColorAt(0, QColor(250, 252, 255));
  cap.setColorAt(1, QColor(80, 84, 96));
  p.setPen(QPen(QColor(10, 10, 12), 0.8));
  p.setBrush(cap);
  p.drawEllipse(pivot, 6, 6);
  // Head shell with its finger lift.
  p.translate(head);
  p.rotate(-side * 24);
  p.setBrush(QColor(36, 38, 44));
  p.setPen(QPen(QColor(150, 156, 168), 0.8));
  p.drawRoundedRect(QRectF(-4.5, -3, 9, 13), 1.5, 1.5);
  p.setPen(roundPen(QColor(200, 206, 216), 1.4));
  p.drawLine(QPointF(side * 4.5, 1), QPointF(side * 8.5, 0));
  p.restore();
}

void paintGrille(QPainter& p) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 9; ++column) {
      const QRectF slot(346 + column * 12 - (row % 2) * 0, 236 + row * 13, 7, 8);
      QPainterPath hole;
      hole.addRoundedRect(slot, 2.5, 2.5);
      p.fillPath(hole, QColor(6, 6, 8));
      p.setPen(QPen(withAlpha(kBevelLight, 80), 0.8));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(slot.adjusted(0.4, 0.9, 0.4, 0.9), 2.5, 2.5);
      p.setPen(QPen(QColor(0, 0, 0, 160), 0.8));
      p.drawRoundedRect(slot, 2.5, 2.5);
    }
  }
  p.restore();
}

// The big deck letter engraved beside the platter.
void paintDeckMark(QPainter& p, int deck, const Scheme& scheme) {
  const double x = deck == 0 ? 30 : 769;
  drawLettering(p, kDeckLegend, x, 236, Align::Centre, kSmallPrint, kLegendDim);
  drawLettering(p, kDeckLetter[deck], x + 1, 252, Align::Centre, Lettering{3.0, 1.0, 2.0, 0.0},
                QColor(0, 0, 0, 120), 2.6);
  drawLettering(p, kDeckLetter[deck], x, 251, Align::Centre, Lettering{3.0, 1.0, 2.0, 0.0},
                scheme.trim, 2.4);
}

}  // namespace

QImage drawDeckPanel(int activeDeck, bool pressed) {
  QImage image(800, 300, QImage::Format_RGB32);
  QPainter p(&image);
  const Scheme schemes[2] = {activeDeck == 0 ? kActiveScheme : kOtherScheme,
                             activeDeck == 0 ? kOtherScheme : kActiveScheme};
  paintFacePlate(p);
  paintGrille(p);
  paintCentreBadge(p);
  paintVolumePad(p, schemes);
  for (int deck = 0; deck < 2; ++deck) {
    const Scheme& scheme = schemes[deck];
    paintPitchArc(p, deck, scheme);
    // The displays sit on top: the arc's upper end tucks under the percentage box.
    paintDisplays(p, deck, scheme);
    paintTempoLock(p, deck, scheme);
    paintPlatter(p, deck, scheme);
    paintToneArm(p, deck);
    paintDeckMark(p, deck, scheme);
  }
  for (const SkinButton& button : kButtons) {
    if (button.deck < 0) continue;
    if (button.kind == ButtonKind::PitchZero) {
      paintPitchZero(p, button, schemes[button.deck], pressed);
    } else {
      paintRoundButton(p, button, schemes[button.deck], pressed);
    }
  }
  return image;
}

}  // namespace mixotron::skinart
