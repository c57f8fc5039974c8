// Draws the configuration tool's pictures and writes them as PNG files into the
// folder given on the command line; the build embeds them with the Qt resource
// system. These drawings are the pictures' sources: change them here, never the
// PNG files.
//
//   config_1 .. config_5   the five hardware set-ups on the speed buttons, 120x56,
//                          each with a "_disabled" twin in the embossed grey that
//                          buttons of the time showed when they could not be used
//   test                   the loudspeaker on the Test buttons, 16x16
//   setup_16 .. setup_64   the program's icon
//
// Every picture is also rendered at twice its size, the "@2x" file Qt picks on
// screens with doubled pixels. The look is that of a late-1990s desktop tool:
// dark outlines, light from the upper left, a few clear colours.
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <cstdio>
#include <functional>
#include <vector>

#include "resources/desktop/desktop_icon.h"

namespace {

const QColor kOutline(0x18, 0x18, 0x18);
const QColor kCable(0x28, 0x28, 0x30);

using Drawing = std::function<void(QPainter&)>;

QPen outlinePen(qreal width = 0.8) {
  QPen pen(kOutline, width);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

// ---------------------------------------------------------------------------
// The pieces of hardware

// A PCI sound card seen from its component side: the green board, its chips, the
// gold contacts along the bottom and the metal bracket on the right, from which
// the jacks stand out. Returns where a cable leaves each jack.
std::vector<QPointF> drawSoundCard(QPainter& p, const QRectF& card, int jacks, bool threeD) {
  const qreal bracketWidth = 2.5;
  const QRectF board(card.left(), card.top() + 2, card.width() - bracketWidth, card.height() - 6);

  // The contacts first, so the board overlaps their top edge.
  const QRectF contacts(board.left() + 5, board.bottom() - 0.5, board.width() * 0.55, 3.5);
  p.setPen(outlinePen(0.6));
  p.setBrush(QColor(0xd8, 0xa8, 0x30));
  p.drawRect(contacts);
  p.setPen(QPen(QColor(0x90, 0x68, 0x10), 0.4));
  for (qreal x = contacts.left() + 1.2; x < contacts.right() - 0.5; x += 1.4) {
    p.drawLine(QPointF(x, contacts.top() + 0.8), QPointF(x, contacts.bottom() - 0.3));
  }

  QLinearGradient green(board.topLeft(), board.bottomLeft());
  green.setColorAt(0, QColor(0x3c, 0xa8, 0x50));
  green.setColorAt(1, QColor(0x18, 0x68, 0x2c));
  p.setPen(outlinePen());
  p.setBrush(green);
  p.drawRect(board);
  // Copper tracks.
  p.setPen(QPen(QColor(0x8c, 0xd0, 0x78), 0.35));
  for (int i = 0; i < 3; ++i) {
    const qreal y = board.bottom() - 2.2 - i * 1.3;
    p.drawLine(QPointF(board.left() + 2, y), QPointF(board.right() - 3, y));
  }

  // The sound chip, with "3D" on a card that places sounds around the listener.
  const QRectF chip(board.left() + 3, board.top() + 2.5, board.height() * (threeD ? 0.85 : 0.62),
                    board.height() * 0.5);
  p.setPen(QPen(QColor(0xb8, 0xb8, 0xb8), 0.5));
  for (qreal x = chip.left() + 1; x < chip.right() - 0.4; x += 1.3) {
    p.drawLine(QPointF(x, chip.top() - 0.8), QPointF(x, chip.bottom() + 0.8));
  }
  p.setPen(outlinePen(0.5));
  p.setBrush(QColor(0x20, 0x20, 0x24));
  p.drawRect(chip);
  if (threeD) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(static_cast<int>(chip.height() * 0.72));
    p.setFont(font);
    p.setPen(QColor(0xff, 0xd8, 0x30));
    p.drawText(chip, Qt::AlignCenter, QStringLiteral("3D"));
  } else {
    p.setPen(QPen(QColor(0x70, 0x70, 0x78), 0.5));
    p.drawEllipse(QPointF(chip.left() + 1.6, chip.top() + 1.6), 0.6, 0.6);
  }
  // A second, smaller chip and two capacitors.
  p.setPen(outlinePen(0.5));
  p.setBrush(QColor(0x30, 0x30, 0x34));
  p.drawRect(QRectF(chip.right() + 3, board.top() + 3, 5, 3.5));
  p.setBrush(QColor(0x30, 0x50, 0xc0));
  p.drawEllipse(QPointF(chip.right() + 4.5, board.top() + 9.5), 1.3, 1.3);
  p.drawEllipse(QPointF(chip.right() + 8, board.top() + 9.5), 1.3, 1.3);

  // The bracket, standing above the board as it does in a computer.
  const QRectF bracket(board.right(), card.top(), bracketWidth, card.height() - 1.5);
  QLinearGradient metal(bracket.topLeft(), bracket.topRight());
  metal.setColorAt(0, QColor(0xf0, 0xf0, 0xf0));
  metal.setColorAt(1, QColor(0x90, 0x90, 0x98));
  p.setPen(outlinePen(0.6));
  p.setBrush(metal);
  p.drawRect(bracket);

  // The jacks: green for the main output, black for the second one.
  const QColor jackColours[] = {QColor(0x40, 0xc0, 0x40), QColor(0x30, 0x30, 0x30),
                                QColor(0xf0, 0x80, 0xa0)};
  std::vector<QPointF> exits;
  const qreal spacing = (bracket.height() - 4) / (jacks + 1);
  for (int i = 0; i < jacks; ++i) {
    const qreal y = bracket.top() + 2 + spacing * (i + 1);
    const QRectF jack(bracket.right(), y - 1.4, 2.2, 2.8);
    p.setPen(outlinePen(0.5));
    p.setBrush(jackColours[i % 3]);
    p.drawRect(jack);
    exits.emplace_back(jack.right() + 1.6, y);
  }
  return exits;
}

// A desktop loudspeaker from the front: a dark box, the tweeter above the woofer.
QPointF drawSpeaker(QPainter& p, const QRectF& box) {
  QLinearGradient body(box.topLeft(), box.topRight());
  body.setColorAt(0, QColor(0x5a, 0x5a, 0x62));
  body.setColorAt(1, QColor(0x26, 0x26, 0x2c));
  p.setPen(outlinePen());
  p.setBrush(body);
  p.drawRoundedRect(box, 1.2, 1.2);
  p.setPen(QPen(QColor(0x88, 0x88, 0x90), 0.5));
  p.drawLine(QPointF(box.left() + 1, box.top() + 0.9), QPointF(box.right() - 1, box.top() + 0.9));

  const qreal w = box.width();
  const QPointF tweeter(box.center().x(), box.top() + w * 0.3);
  QRadialGradient dome(tweeter - QPointF(w * 0.05, w * 0.05), w * 0.14);
  dome.setColorAt(0, QColor(0xf8, 0xf8, 0xf8));
  dome.setColorAt(1, QColor(0x80, 0x80, 0x88));
  p.setPen(outlinePen(0.5));
  p.setBrush(dome);
  p.drawEllipse(tweeter, w * 0.14, w * 0.14);

  const QPointF woofer(box.center().x(), box.bottom() - w * 0.48);
  const qreal radius = w * 0.36;
  p.setPen(QPen(QColor(0x9a, 0x9a, 0xa2), 0.6));
  p.setBrush(QColor(0x18, 0x18, 0x1c));
  p.drawEllipse(woofer, radius, radius);
  QRadialGradient cone(woofer - QPointF(radius * 0.3, radius * 0.3), radius);
  cone.setColorAt(0, QColor(0x70, 0x70, 0x78));
  cone.setColorAt(1, QColor(0x20, 0x20, 0x26));
  p.setPen(Qt::NoPen);
  p.setBrush(cone);
  p.drawEllipse(woofer, radius * 0.78, radius * 0.78);
  p.setBrush(QColor(0x40, 0x40, 0x48));
  p.drawEllipse(woofer, radius * 0.25, radius * 0.25);
  return {box.center().x(), box.bottom()};
}

// The pair of loudspeakers; returns where their cables arrive.
QPointF drawSpeakerPair(QPainter& p, const QRectF& area) {
  const qreal w = area.width() * 0.42;
  const QPointF left = drawSpeaker(p, QRectF(area.left(), area.top(), w, area.height()));
  const QPointF right = drawSpeaker(p, QRectF(area.right() - w, area.top(), w, area.height()));
  // The short lead joining the two, under them.
  p.setPen(QPen(kCable, 0.9));
  p.setBrush(Qt::NoBrush);
  QPainterPath lead;
  lead.moveTo(left);
  lead.cubicTo(left + QPointF(0, 3), right + QPointF(0, 3), right);
  p.drawPath(lead);
  return left;
}

// Headphones from the front: the band over the top, the two cups, the cushions.
QPointF drawHeadphones(QPainter& p, const QRectF& area) {
  const qreal cupWidth = area.width() * 0.24;
  const qreal cupHeight = area.height() * 0.5;
  QPainterPath band;
  band.moveTo(area.left() + cupWidth * 0.5, area.bottom() - cupHeight);
  band.cubicTo(area.left() + cupWidth * 0.2, area.top() - 1, area.right() - cupWidth * 0.2,
               area.top() - 1, area.right() - cupWidth * 0.5, area.bottom() - cupHeight);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kOutline, 2.6, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(band);
  p.setPen(QPen(QColor(0x8a, 0x8a, 0x98), 1.0, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(band);

  for (int side = 0; side < 2; ++side) {
    const qreal x = side == 0 ? area.left() : area.right() - cupWidth;
    const QRectF cup(x, area.bottom() - cupHeight, cupWidth, cupHeight);
    QLinearGradient shell(cup.topLeft(), cup.topRight());
    shell.setColorAt(0, QColor(0x70, 0x70, 0x80));
    shell.setColorAt(1, QColor(0x20, 0x20, 0x28));
    p.setPen(outlinePen());
    p.setBrush(shell);
    p.drawRoundedRect(cup, cupWidth * 0.35, cupWidth * 0.35);
    // The cushion, on the inner side of each cup.
    const qreal cushionX = side == 0 ? cup.right() - 1.2 : cup.left() - 0.6;
    p.setBrush(QColor(0xc8, 0x38, 0x30));
    p.drawRoundedRect(QRectF(cushionX, cup.top() + 1, 1.8, cup.height() - 2), 0.8, 0.8);
  }
  return {area.left() + cupWidth * 0.5, area.bottom()};
}

// A DJ mixing table seen from above: two channel strips with their gain and tone
// knobs, level meters, the channel faders and the cross-fader at the bottom.
// Returns the inputs (left side) and the output (right side).
struct TableJacks {
  QPointF leftInput;
  QPointF rightInput;
  QPointF output;
};

TableJacks drawMixingTable(QPainter& p, const QRectF& table) {
  QLinearGradient face(table.topLeft(), table.bottomRight());
  face.setColorAt(0, QColor(0x78, 0x7c, 0x88));
  face.setColorAt(1, QColor(0x34, 0x36, 0x40));
  p.setPen(outlinePen());
  p.setBrush(face);
  p.drawRoundedRect(table, 1.5, 1.5);
  p.setPen(QPen(QColor(0xb0, 0xb4, 0xc0), 0.5));
  p.drawLine(QPointF(table.left() + 1.2, table.top() + 0.8),
             QPointF(table.right() - 1.2, table.top() + 0.8));

  const qreal w = table.width();
  const qreal h = table.height();
  const qreal strips[2] = {table.left() + w * 0.25, table.left() + w * 0.75};
  for (qreal x : strips) {
    for (int k = 0; k < 2; ++k) {  // gain and tone knobs
      const QPointF centre(x, table.top() + h * (0.14 + 0.15 * k));
      QRadialGradient knob(centre - QPointF(0.6, 0.6), w * 0.07);
      knob.setColorAt(0, QColor(0xf0, 0xf0, 0xf0));
      knob.setColorAt(1, QColor(0x60, 0x60, 0x68));
      p.setPen(outlinePen(0.5));
      p.setBrush(knob);
      p.drawEllipse(centre, w * 0.065, w * 0.065);
      p.setPen(QPen(kOutline, 0.5));
      p.drawLine(centre, centre + QPointF(-w * 0.03, -w * 0.045));
    }
    // The channel fader: its slot and its cap.
    const qreal slotTop = table.top() + h * 0.44;
    const qreal slotBottom = table.top() + h * 0.74;
    p.setPen(QPen(QColor(0x10, 0x10, 0x10), 0.9));
    p.drawLine(QPointF(x, slotTop), QPointF(x, slotBottom));
    p.setPen(outlinePen(0.5));
    p.setBrush(QColor(0xe8, 0xe8, 0xec));
    const qreal capY = x < table.center().x() ? slotTop + 2 : slotTop + 4.5;
    p.drawRect(QRectF(x - w * 0.08, capY - 1, w * 0.16, 2));
  }
  // The meters between the strips: green, then amber, then red at the top.
  const QColor leds[] = {QColor(0xff, 0x30, 0x20), QColor(0xff, 0xb0, 0x20),
                         QColor(0x40, 0xe0, 0x40), QColor(0x40, 0xe0, 0x40),
                         QColor(0x40, 0xe0, 0x40)};
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 5; ++i) {
    const bool lit = i >= 2;
    QColor led = lit ? leds[i] : leds[i].darker(300);
    p.setBrush(led);
    p.drawRect(QRectF(table.center().x() - 1.6, table.top() + h * 0.1 + i * 2.1, 1.3, 1.4));
    p.drawRect(QRectF(table.center().x() + 0.3, table.top() + h * 0.1 + i * 2.1, 1.3, 1.4));
  }
  // The cross-fader.
  const qreal crossY = table.bottom() - h * 0.13;
  p.setPen(QPen(QColor(0x10, 0x10, 0x10), 0.9));
  p.drawLine(QPointF(table.left() + w * 0.22, crossY), QPointF(table.right() - w * 0.22, crossY));
  p.setPen(outlinePen(0.5));
  p.setBrush(QColor(0xe8, 0xe8, 0xec));
  p.drawRect(QRectF(table.center().x() - 1, crossY - w * 0.08, 2, w * 0.16));

  return {QPointF(table.left() - 0.4, table.top() + h * 0.35),
          QPointF(table.left() - 0.4, table.top() + h * 0.65),
          QPointF(table.right() + 0.4, table.top() + h * 0.5)};
}

// A cable from a jack to where it plugs in, hanging in a soft curve.
void drawCable(QPainter& p, QPointF from, QPointF to, QPointF bendFrom, QPointF bendTo) {
  QPainterPath cable;
  cable.moveTo(from);
  cable.cubicTo(from + bendFrom, to + bendTo, to);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kCable, 1.3, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(cable);
  p.setPen(QPen(QColor(0x70, 0x70, 0x80), 0.4, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(cable.translated(-0.2, -0.3));
}

// A cable that ends in a plug at a jack, bending out to the right.
void cableRight(QPainter& p, QPointF from, QPointF to) {
  const qreal reach = (to.x() - from.x()) * 0.5;
  drawCable(p, from, to, QPointF(reach, 0), QPointF(-reach, 0));
}

// A cable that comes up into a device from below.
void cableUp(QPainter& p, QPointF from, QPointF to) {
  drawCable(p, from, to, QPointF((to.x() - from.x()) * 0.6, 0), QPointF(0, 6));
}

// ---------------------------------------------------------------------------
// The five set-ups, on 120x56

void drawOneCard(QPainter& p) {
  const std::vector<QPointF> jacks = drawSoundCard(p, QRectF(6, 12, 44, 30), 1, false);
  const QPointF speakers = drawSpeakerPair(p, QRectF(72, 10, 40, 32));
  cableUp(p, jacks[0], speakers);
}

void draw3DCard(QPainter& p) {
  const std::vector<QPointF> jacks = drawSoundCard(p, QRectF(6, 12, 44, 30), 2, true);
  const QPointF speakers = drawSpeakerPair(p, QRectF(66, 2, 30, 24));
  const QPointF headphones = drawHeadphones(p, QRectF(88, 30, 26, 22));
  cableUp(p, jacks[0], speakers);
  cableUp(p, jacks[1], headphones);
}

void drawTwoCards(QPainter& p) {
  const std::vector<QPointF> upper = drawSoundCard(p, QRectF(6, 2, 38, 24), 1, false);
  const std::vector<QPointF> lower = drawSoundCard(p, QRectF(6, 30, 38, 24), 1, false);
  const QPointF speakers = drawSpeakerPair(p, QRectF(66, 2, 30, 24));
  const QPointF headphones = drawHeadphones(p, QRectF(88, 30, 26, 22));
  cableUp(p, upper[0], speakers);
  cableUp(p, lower[0], headphones);
}

void draw3DCardAndTable(QPainter& p) {
  const std::vector<QPointF> jacks = drawSoundCard(p, QRectF(3, 13, 36, 28), 2, true);
  const TableJacks table = drawMixingTable(p, QRectF(52, 10, 30, 36));
  const QPointF speakers = drawSpeakerPair(p, QRectF(90, 14, 27, 24));
  cableRight(p, jacks[0], table.leftInput);
  cableRight(p, jacks[1], table.rightInput);
  drawCable(p, table.output, speakers, QPointF(4, 0), QPointF(0, 8));
}

void drawTwoCardsAndTable(QPainter& p) {
  const std::vector<QPointF> upper = drawSoundCard(p, QRectF(3, 2, 34, 23), 1, false);
  const std::vector<QPointF> lower = drawSoundCard(p, QRectF(3, 31, 34, 23), 1, false);
  const TableJacks table = drawMixingTable(p, QRectF(52, 10, 30, 36));
  const QPointF speakers = drawSpeakerPair(p, QRectF(90, 14, 27, 24));
  cableRight(p, upper[0], table.leftInput);
  cableRight(p, lower[0], table.rightInput);
  drawCable(p, table.output, speakers, QPointF(4, 0), QPointF(0, 8));
}

// ---------------------------------------------------------------------------
// Small pictures

// The loudspeaker of the Test buttons, with the sound coming out of it.
void drawTestSpeaker(QPainter& p) {
  QPainterPath horn;
  horn.moveTo(1.5, 5.5);
  horn.lineTo(4.5, 5.5);
  horn.lineTo(8.5, 2);
  horn.lineTo(8.5, 14);
  horn.lineTo(4.5, 10.5);
  horn.lineTo(1.5, 10.5);
  horn.closeSubpath();
  QLinearGradient body(0, 2, 0, 14);
  body.setColorAt(0, QColor(0xe8, 0xe8, 0xf0));
  body.setColorAt(1, QColor(0x70, 0x70, 0x80));
  p.setPen(outlinePen(0.9));
  p.setBrush(body);
  p.drawPath(horn);
  p.setBrush(QColor(0x30, 0x30, 0x38));
  p.drawRect(QRectF(1.5, 5.5, 3, 5));

  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0x10, 0x40, 0xc0), 1.1, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(QRectF(7, 5, 6, 6), -50 * 16, 100 * 16);
  p.drawArc(QRectF(6, 3, 9, 10), -55 * 16, 110 * 16);
  p.drawArc(QRectF(5, 1, 12, 14), -58 * 16, 116 * 16);
}

// The program's icon, on a grid of 32: a sound card with a loudspeaker before it.
void drawProgramIcon(QPainter& p) {
  p.save();
  p.translate(1, 3);
  drawSoundCard(p, QRectF(0, 0, 26, 18), 2, false);
  p.restore();
  drawSpeaker(p, QRectF(17, 11, 13, 20));
}

// ---------------------------------------------------------------------------
// Writing

QImage render(int width, int height, qreal scale, const Drawing& draw) {
  QImage image(qRound(width * scale), qRound(height * scale), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.scale(scale, scale);
  draw(painter);
  return image;
}

// The disabled look of the time: no colour, the picture's dark parts in the
// shadow grey and its middle tones a shade lighter, all embossed over a white
// highlight one pixel below and to the right. Light parts vanish into the face.
QImage embossed(const QImage& picture, int offset) {
  QImage shape(picture.size(), QImage::Format_ARGB32_Premultiplied);
  QImage highlight(picture.size(), QImage::Format_ARGB32_Premultiplied);
  shape.fill(Qt::transparent);
  highlight.fill(Qt::transparent);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QColor colour = picture.pixelColor(x, y);
      if (colour.alpha() < 110) continue;
      const int luminance = qGray(colour.rgb());
      if (luminance >= 150) continue;
      highlight.setPixelColor(x, y, Qt::white);
      shape.setPixelColor(x, y,
                          luminance < 70 ? QColor(0x80, 0x80, 0x80) : QColor(0xa4, 0xa4, 0xa4));
    }
  }
  QImage result(picture.size(), QImage::Format_ARGB32_Premultiplied);
  result.fill(Qt::transparent);
  QPainter painter(&result);
  painter.drawImage(offset, offset, highlight);
  painter.drawImage(0, 0, shape);
  return result;
}

bool save(const QImage& image, const QString& folder, const QString& name) {
  const QString path = QDir(folder).filePath(name);
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "draw_artwork: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

bool writeConfiguration(const QString& folder, int number, const Drawing& draw) {
  bool written = true;
  for (int scale : {1, 2}) {
    const QImage picture = render(120, 56, scale, draw);
    const QString suffix = scale == 2 ? QStringLiteral("@2x.png") : QStringLiteral(".png");
    const QString base = QStringLiteral("config_%1").arg(number);
    written &= save(picture, folder, base + suffix);
    written &= save(embossed(picture, scale), folder, base + QStringLiteral("_disabled") + suffix);
  }
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  // The same icon for the desktop's menus: draw_artwork --desktop-icon THEME_FOLDER.
  const auto icon = mixotron::desktop::writeDesktopIconWhenAsked(
      argc, argv, QStringLiteral("mixotron-setup"), 32,
      [](QPainter& p, int) { drawProgramIcon(p); });
  if (icon) return *icon;
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_artwork OUTPUT_FOLDER\n");
    return 2;
  }
  // Pictures need no screen; the offscreen platform lets this run on a build machine.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(folder);

  const Drawing configurations[] = {drawOneCard, draw3DCard, drawTwoCards, draw3DCardAndTable,
                                    drawTwoCardsAndTable};
  bool written = true;
  for (int i = 0; i < 5; ++i) written &= writeConfiguration(folder, i + 1, configurations[i]);
  written &= save(render(16, 16, 1, drawTestSpeaker), folder, QStringLiteral("test.png"));
  written &= save(render(16, 16, 2, drawTestSpeaker), folder, QStringLiteral("test@2x.png"));
  for (int size : {16, 32, 48, 64}) {
    written &= save(render(32, 32, size / 32.0, drawProgramIcon), folder,
                    QStringLiteral("setup_%1.png").arg(size));
  }
  return written ? 0 : 1;
}
