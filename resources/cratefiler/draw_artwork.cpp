// Draws the database maker's pictures and writes them as PNG files into the folder
// given on the command line; the build embeds them with the Qt resource system.
// These drawings are the pictures' sources: change them here, never the PNG files.
//
// Every picture is drawn on a grid of 16 units (the program icon on 32) and
// rendered at its size and at twice its size, the "@2x" file Qt picks on screens
// with doubled pixels. The look is that of a late-1990s desktop tool: dark
// outlines, light from the upper left, a few clear colours.
#include <QColor>
#include <QConicalGradient>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "resources/desktop/desktop_icon.h"

namespace {

const QColor kOutline(0x20, 0x20, 0x20);
const QColor kFace(0xc0, 0xc0, 0xc0);
const QColor kLight(0xf4, 0xf4, 0xf4);
const QColor kShadow(0x70, 0x70, 0x70);

using Drawing = std::function<void(QPainter&)>;

QPen outlinePen(qreal width = 1.0) {
  QPen pen(kOutline, width);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

// A compact disc: silver with the rainbow sheen of its pits, a clear hub ring and
// the hole in the middle, which stays see-through.
void drawDisc(QPainter& p, QPointF centre, qreal radius) {
  QConicalGradient sheen(centre, 35);
  sheen.setColorAt(0.00, QColor(0xc8, 0xc8, 0xd4));
  sheen.setColorAt(0.12, QColor(0x68, 0xb8, 0xf0));
  sheen.setColorAt(0.25, QColor(0xf8, 0xf8, 0xff));
  sheen.setColorAt(0.38, QColor(0xf0, 0x88, 0xc8));
  sheen.setColorAt(0.50, QColor(0xa0, 0xa0, 0xb4));
  sheen.setColorAt(0.62, QColor(0xf0, 0xe0, 0x60));
  sheen.setColorAt(0.75, QColor(0xff, 0xff, 0xff));
  sheen.setColorAt(0.88, QColor(0x78, 0xd8, 0xa0));
  sheen.setColorAt(1.00, QColor(0xc8, 0xc8, 0xd4));

  QPainterPath disc;
  disc.addEllipse(centre, radius, radius);
  disc.addEllipse(centre, radius * 0.16, radius * 0.16);  // the hole
  p.setPen(QPen(QColor(0x30, 0x30, 0x40), std::max<qreal>(radius / 7.0, 0.9)));
  p.setBrush(sheen);
  p.drawPath(disc);

  p.setPen(QPen(QColor(0x90, 0x90, 0xa0), radius / 10.0));
  p.setBrush(QColor(0xf0, 0xf0, 0xf8, 200));
  QPainterPath hub;
  hub.addEllipse(centre, radius * 0.38, radius * 0.38);
  hub.addEllipse(centre, radius * 0.16, radius * 0.16);
  p.drawPath(hub);
}

// The box of a drive seen from the front and a little from above, its top edge at
// `top`, with the green light of a drive at work.
void drawDriveBox(QPainter& p, qreal top) {
  QPolygonF lid;
  lid << QPointF(3.5, top) << QPointF(15.5, top) << QPointF(13.5, top + 2)
      << QPointF(0.5, top + 2);
  p.setPen(outlinePen());
  p.setBrush(kLight);
  p.drawPolygon(lid);

  QLinearGradient front(0, top + 2, 0, top + 7);
  front.setColorAt(0, QColor(0xd8, 0xd8, 0xd8));
  front.setColorAt(1, QColor(0xa0, 0xa0, 0xa0));
  p.setBrush(front);
  p.drawRect(QRectF(0.5, top + 2, 13, 5));

  QPolygonF side;
  side << QPointF(13.5, top + 2) << QPointF(15.5, top) << QPointF(15.5, top + 5)
       << QPointF(13.5, top + 7);
  p.setBrush(kShadow);
  p.drawPolygon(side);

  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x10, 0xe0, 0x30));
  p.drawRect(QRectF(10, top + 4, 2, 1.5));
  p.setBrush(QColor(0x60, 0x60, 0x60));
  p.drawRect(QRectF(2, top + 4.5, 6, 0.8));
}

void drawHardDisk(QPainter& p) { drawDriveBox(p, 6.5); }

void drawOpticalDrive(QPainter& p) {
  drawDisc(p, QPointF(8, 5.5), 5.2);
  drawDriveBox(p, 8.5);
  p.setPen(QPen(QColor(0x30, 0x30, 0x30), 0.8));
  p.drawLine(QPointF(2, 12), QPointF(9, 12));  // the tray's slot
}

// A USB memory stick: a dark body, the silver plug and its two contacts.
void drawRemovableDrive(QPainter& p) {
  p.save();
  p.translate(8, 8);
  p.rotate(-35);
  p.translate(-8, -8);

  QLinearGradient plug(5, 0, 11, 0);
  plug.setColorAt(0, QColor(0xf0, 0xf0, 0xf0));
  plug.setColorAt(1, QColor(0x90, 0x90, 0x98));
  p.setPen(outlinePen());
  p.setBrush(plug);
  p.drawRect(QRectF(5.5, 0.5, 5, 4.5));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x30, 0x30, 0x30));
  p.drawRect(QRectF(6.5, 2, 1.2, 1.2));
  p.drawRect(QRectF(8.3, 2, 1.2, 1.2));

  QLinearGradient body(4, 0, 12, 0);
  body.setColorAt(0, QColor(0x50, 0x78, 0xd8));
  body.setColorAt(1, QColor(0x18, 0x30, 0x88));
  p.setPen(outlinePen());
  p.setBrush(body);
  p.drawRoundedRect(QRectF(4.5, 5, 7, 10.5), 1.5, 1.5);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xff, 0xc0, 0x20));
  p.drawEllipse(QPointF(8, 12.5), 1, 1);
  p.restore();
}

// A drive above the cable that joins it to the network.
void drawNetworkDrive(QPainter& p) {
  drawDriveBox(p, 1.5);
  p.setPen(Qt::NoPen);
  p.setBrush(kOutline);
  p.drawRect(QRectF(6.5, 8.5, 2, 4));
  p.setBrush(QColor(0x10, 0x90, 0x30));
  p.setPen(outlinePen());
  p.drawRect(QRectF(0.5, 12.5, 15, 2));
  p.setBrush(kFace);
  p.drawRect(QRectF(5.5, 11.5, 4, 4));
}

void drawScanCd(QPainter& p) {
  drawDisc(p, QPointF(6.5, 6.5), 6);
  // The magnifying glass, looking at the disc.
  p.setPen(QPen(kOutline, 2.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(12.3, 12.3), QPointF(15, 15));
  p.setPen(QPen(QColor(0x80, 0x50, 0x20), 1.4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(12.5, 12.5), QPointF(14.7, 14.7));
  QRadialGradient glass(QPointF(9.5, 9.5), 4);
  glass.setColorAt(0, QColor(0xff, 0xff, 0xff, 230));
  glass.setColorAt(1, QColor(0x90, 0xc8, 0xf0, 210));
  p.setPen(QPen(kOutline, 1.3));
  p.setBrush(glass);
  p.drawEllipse(QPointF(10.5, 10.5), 3, 3);
}

void drawRemoveCd(QPainter& p) {
  drawDisc(p, QPointF(6.5, 6.5), 6);
  // A bold red cross with a dark rim, the sign of taking away.
  QPainterPath cross;
  cross.moveTo(9, 9);
  cross.lineTo(15, 15);
  cross.moveTo(15, 9);
  cross.lineTo(9, 15);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0x50, 0x00, 0x00), 3.6, Qt::SolidLine, Qt::SquareCap));
  p.drawPath(cross);
  p.setPen(QPen(QColor(0xe8, 0x18, 0x10), 2.0, Qt::SolidLine, Qt::SquareCap));
  p.drawPath(cross);
}

// The white "i" on a blue ball.
void drawInfos(QPainter& p) {
  QRadialGradient ball(QPointF(6, 5), 9);
  ball.setColorAt(0, QColor(0x88, 0xb0, 0xff));
  ball.setColorAt(1, QColor(0x10, 0x30, 0xa0));
  p.setPen(QPen(QColor(0x08, 0x18, 0x58), 1));
  p.setBrush(ball);
  p.drawEllipse(QPointF(8, 8), 7.3, 7.3);

  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(8, 4.4), 1.4, 1.4);
  QPainterPath letter;
  letter.moveTo(6.2, 6.6);
  letter.lineTo(9.2, 6.6);
  letter.lineTo(9.2, 11.4);
  letter.lineTo(10.2, 11.4);
  letter.lineTo(10.2, 12.8);
  letter.lineTo(5.8, 12.8);
  letter.lineTo(5.8, 11.4);
  letter.lineTo(6.9, 11.4);
  letter.lineTo(6.9, 8);
  letter.lineTo(6.2, 8);
  letter.closeSubpath();
  p.drawPath(letter);
}

// The program's icon, on a grid of 32: discs standing in a wooden crate.
void drawCrate(QPainter& p) {
  drawDisc(p, QPointF(10, 12), 7.5);
  drawDisc(p, QPointF(22, 12), 7.5);
  drawDisc(p, QPointF(16, 9.5), 8);

  QLinearGradient wood(0, 15, 0, 31);
  wood.setColorAt(0, QColor(0xe0, 0xa8, 0x60));
  wood.setColorAt(1, QColor(0xa0, 0x60, 0x28));
  p.setPen(QPen(QColor(0x40, 0x20, 0x08), 1.2));
  p.setBrush(wood);
  p.drawRect(QRectF(2.5, 15.5, 27, 15));
  // The planks and the two upright battens that hold them.
  p.setPen(QPen(QColor(0x68, 0x38, 0x10), 0.9));
  p.drawLine(QPointF(3, 20.5), QPointF(29, 20.5));
  p.drawLine(QPointF(3, 25.5), QPointF(29, 25.5));
  p.setBrush(QColor(0xc8, 0x88, 0x40));
  p.setPen(QPen(QColor(0x40, 0x20, 0x08), 1.0));
  p.drawRect(QRectF(4.5, 15.5, 3, 15));
  p.drawRect(QRectF(24.5, 15.5, 3, 15));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xf8, 0xd8, 0xa0));
  p.drawRect(QRectF(8, 16.2, 16, 0.8));  // light on the top edge
}

bool writePicture(const QString& folder, const QString& name, int gridUnits, int size,
                  const Drawing& draw) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(qreal(size) / gridUnits, qreal(size) / gridUnits);
    draw(painter);
  }
  const QString path = QDir(folder).filePath(name);
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "draw_artwork: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The same icon for the desktop's menus: draw_artwork --desktop-icon THEME_FOLDER.
  const auto icon = mixotron::desktop::writeDesktopIconWhenAsked(
      argc, argv, QStringLiteral("mixotron-cratefiler"), 32,
      [](QPainter& p, int) { drawCrate(p); });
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

  struct Picture {
    const char* name;
    Drawing draw;
  };
  const Picture toolPictures[] = {
      {"scan_cd", drawScanCd},         {"remove_cd", drawRemoveCd},
      {"infos", drawInfos},            {"drive_hard_disk", drawHardDisk},
      {"drive_optical", drawOpticalDrive}, {"drive_removable", drawRemovableDrive},
      {"drive_network", drawNetworkDrive},
  };
  bool written = true;
  for (const Picture& picture : toolPictures) {
    const QString name = QString::fromLatin1(picture.name);
    written &= writePicture(folder, name + ".png", 16, 16, picture.draw);
    written &= writePicture(folder, name + "@2x.png", 16, 32, picture.draw);
  }
  for (int size : {16, 32, 48, 64}) {
    written &= writePicture(folder, QString("cratefiler_%1.png").arg(size), 32, size, drawCrate);
  }
  return written ? 0 : 1;
}
