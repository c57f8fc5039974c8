// Draws the mixer's skin and writes it in the formats the mixer loads:
//
//   generate_skin <output folder> [--preview <folder>]
//
// Output: rcdata/<id>.raw (raw 5-5-5 pictures), bitmap/<id>.png, cursor/<id>.png,
// icon/107-<size>.png and skin.qrc, which lists them for the resource compiler.
// With --preview, also PNG views of every raw picture as the mixer will show it,
// a composed screen and a map of the places the mixer hit-tests.
//
// Runs without a display (QT_QPA_PLATFORM=offscreen); the same build gives the same
// bytes every time.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "mixer/screen/skin_resources.h"
#include "resources/skin/raw555.h"
#include "resources/skin/skin_layout.h"
#include "resources/skin/skin_pictures.h"

namespace {

using namespace mixotron;
using namespace mixotron::skinart;

struct Output {
  QString folder;
  QString previewFolder;  // empty: no previews
  QStringList written;    // paths relative to `folder`, for the resource list
  QList<QPair<QString, QImage>> smallPictures;
  bool failed = false;
};

bool writeFile(Output& out, const QString& relative, const QByteArray& bytes) {
  const QString path = out.folder + QLatin1Char('/') + relative;
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "generate_skin: cannot write %s\n", qPrintable(path));
    out.failed = true;
    return false;
  }
  out.written << relative;
  return true;
}

QByteArray pngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

void writePreview(Output& out, const QString& name, const QImage& image) {
  if (out.previewFolder.isEmpty()) return;
  QDir().mkpath(out.previewFolder);
  image.save(out.previewFolder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The strip of the pressed upper half: the normal strip with each key's rectangle
// taken from the pressed drawing.
QImage pressedStrip(const QImage& normal, const QImage& pressed) {
  QImage strip = normal.copy(0, 0, 800, kToolbarHeight);
  QPainter p(&strip);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  auto take = [&](const Box& box) {
    const QRect area(box.left, box.top, box.width(), box.height());
    p.drawImage(area.topLeft(), pressed, area);
  };
  for (const Box& icon : kViewIcons) take(icon);
  take(kMinimiseButton);
  take(kCloseButton);
  return strip;
}

// Columns 200..599 of the panel with each panel button's rectangle taken from the
// pressed drawing.
QImage pressedColumns(const QImage& normal, const QImage& pressed) {
  QImage columns = normal.copy(skin::PRESSED_FIRST_COLUMN, 0, 400, 300);
  QPainter p(&columns);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  for (const SkinButton& button : kButtons) {
    if (button.deck < 0) continue;
    const Box& box = button.pressedLook;
    p.drawImage(QPoint(box.left - skin::PRESSED_FIRST_COLUMN, box.top), pressed,
                QRect(box.left, box.top, box.width(), box.height()));
  }
  return columns;
}

void writeRaw(Output& out, int id, const QImage& picture, int originX = 0) {
  const skin::RawPicture* format = skin::findRawPicture(id);
  if (!format || picture.width() != format->width || picture.height() != format->height) {
    std::fprintf(stderr, "generate_skin: picture %d has the wrong size\n", id);
    out.failed = true;
    return;
  }
  const QByteArray raw = encodeRaw555(picture, originX, 0);
  writeFile(out, QStringLiteral("rcdata/%1.raw").arg(id), raw);
  writePreview(out, QStringLiteral("raw%1").arg(id), decodeRaw555(raw, format->width, format->height));
}

void writePng(Output& out, const QString& relative, const QImage& image) {
  writeFile(out, relative, pngBytes(image));
  out.smallPictures.append({relative, image});
}

// All small pictures on one sheet, enlarged six times over a grey checker, so
// their pixels and see-through parts can be judged.
QImage smallPictureSheet(const QList<QPair<QString, QImage>>& pictures) {
  const int scale = 6;
  const int cell = 64 * scale / 2 + 16;
  const int columns = 5;
  const int rows = int((pictures.size() + columns - 1) / columns);
  QImage sheet(columns * cell, rows * cell, QImage::Format_RGB32);
  sheet.fill(QColor(40, 40, 48));
  QPainter p(&sheet);
  for (int i = 0; i < pictures.size(); ++i) {
    const QImage& image = pictures[i].second;
    const int fit = std::min(scale, (cell - 16) / image.width());
    const QImage big = image.scaled(image.width() * fit, image.height() * fit);
    const QPoint at((i % columns) * cell + 8, (i / columns) * cell + 8);
    for (int y = 0; y < big.height(); y += 8) {
      for (int x = 0; x < big.width(); x += 8) {
        p.fillRect(at.x() + x, at.y() + y, 8, 8,
                   ((x + y) / 8) % 2 ? QColor(150, 150, 160) : QColor(110, 110, 120));
      }
    }
    p.drawImage(at, big);
  }
  return sheet;
}

// The browser's button pictures on two button faces (a classic grey and a light
// modern one) and the track icons on the lists' grey, white and selection colours,
// at 1:1 and enlarged, as the mixer shows them after its recolouring.
QImage browserPictureSheet(const QImage& trackIcons) {
  const QColor faces[2] = {QColor(192, 192, 192), QColor(239, 239, 239)};
  const QColor lists[3] = {QColor(192, 192, 192), QColor(255, 255, 255), QColor(0, 0, 128)};
  QImage sheet(780, 420, QImage::Format_RGB32);
  sheet.fill(QColor(40, 40, 48));
  QPainter p(&sheet);
  for (int row = 0; row < 2; ++row) {
    int x = 8;
    for (const int id : skin::kButtonBitmaps) {
      QImage picture = drawButtonBitmap(id);
      const QRgb key = picture.pixel(0, picture.height() - 1);
      for (int y = 0; y < picture.height(); ++y) {
        for (int px = 0; px < picture.width(); ++px) {
          if (picture.pixel(px, y) == key) picture.setPixel(px, y, faces[row].rgb());
        }
      }
      const int zoom = picture.width() > 40 ? 2 : 4;
      const int top = 8 + row * 130;
      p.drawImage(x, top, picture);
      p.drawImage(x, top + 34, picture.scaled(picture.width() * zoom, picture.height() * zoom));
      x += picture.width() * zoom + 8;
    }
  }
  QImage icons = trackIcons.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < icons.height(); ++y) {
    for (int x = 0; x < icons.width(); ++x) {
      if ((icons.pixel(x, y) & 0xFFFFFF) == 0x0000FF) icons.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
  }
  for (int i = 0; i < 3; ++i) {
    const QRect area(8 + i * 250, 270, 240, 140);
    p.fillRect(area, lists[i]);
    p.drawImage(area.left() + 4, area.top() + 4, icons);
    p.drawImage(area.left() + 4, area.top() + 8 + 16,
                icons.scaled(icons.width() * 2, icons.height() * 2));
    p.drawImage(area.left() + 4, area.top() + 60, icons.scaled(icons.width() * 3, icons.height() * 3));
  }
  return sheet;
}

// What the mixer's screen looks like with some markers placed: a check of how the
// pieces fit, for the eye only.
QImage composedScreen(const QImage& top, const QImage& panel, const QImage& pitchMarker,
                      const QImage& pitchMask, const QImage& padMarker, const QImage& padMask) {
  QImage screen(800, 600, QImage::Format_RGB32);
  QPainter p(&screen);
  p.drawImage(0, 0, top);
  p.drawImage(0, 300, panel);
  auto stamp = [&](const QImage& mask, const QImage& marker, int x, int y) {
    p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    p.drawImage(x, y, mask);
    p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
    p.drawImage(x, y, marker);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  };
  const int pitches[2] = {4096, 3850};
  for (int deck = 0; deck < 2; ++deck) {
    const double phi = pitchAngle(pitches[deck]);
    const int x = deck == 0 ? int(132 + 120 * std::cos(phi)) : int(652 - 120 * std::cos(phi));
    const int y = int(135 - 120 * std::sin(phi));
    stamp(pitchMask, pitchMarker, x, y + 300);
  }
  stamp(padMask, padMarker, padMarkerX(200, 256), padMarkerY(200, 256) + 300);
  // Platter hands at a quarter and at two thirds of the tracks.
  p.setPen(QPen(Qt::white, 1));
  const double positions[2] = {0.25, 0.66};
  for (int deck = 0; deck < 2; ++deck) {
    const double theta = positions[deck] * 2 * 3.141592653589793;
    const int hx = 73 + int(73 * std::sin(theta));
    const int hy = 73 - int(73 * std::cos(theta));
    const int left = kDecks[deck].platter.left;
    p.drawLine(left + 73, 444, left + hx, 371 + hy);
  }
  // Sample texts where the mixer prints them, in its colours and sizes.
  auto font = [](int pixels) {
    QFont f(QStringLiteral("Sans Serif"));
    f.setPixelSize(pixels);
    return f;
  };
  for (int deck = 0; deck < 2; ++deck) {
    const DeckLayout& d = kDecks[deck];
    const QRect time(d.timeBox.left, d.timeBox.top + 300, d.timeBox.width(), d.timeBox.height());
    p.setFont(font(14));
    p.setPen(QColor(255, 255, 0));
    const char* lines[4] = {"Spent: 01:23.4", "Left: 02:10.0", "From Cue: 01:20.1", "To End: 01:58.2"};
    for (int i = 0; i < 4; ++i) {
      p.drawText(QRect(time.left(), time.top() + i * 14, time.width(), 14),
                 Qt::AlignRight | Qt::AlignTop, QString::fromLatin1(lines[i]));
    }
    const QRect tempo(d.tempoBox.left, d.tempoBox.top + 300, d.tempoBox.width(), d.tempoBox.height());
    p.setFont(font(18));
    p.drawText(QRect(tempo.left(), tempo.top(), tempo.width(), 20), Qt::AlignRight | Qt::AlignTop,
               QStringLiteral("local: 127.9 bpm"));
    p.drawText(QRect(tempo.left(), tempo.top() + 20, tempo.width(), 20), Qt::AlignRight | Qt::AlignTop,
               QStringLiteral("global: 128.0 bpm"));
    const QRect title(d.titleBox.left, d.titleBox.top + 300, d.titleBox.width(), d.titleBox.height());
    p.setFont(font(14));
    p.setPen(QColor(0, 128, 0));
    p.drawText(QRect(title.left(), title.top(), title.width(), 13), Qt::AlignCenter,
               QStringLiteral("The Artist"));
    p.setPen(QColor(0, 255, 0));
    p.drawText(QRect(title.left(), title.top() + 13, title.width(), 13), Qt::AlignCenter,
               QStringLiteral("A Track Title"));
    const QRect pitch(d.pitchTextBox.left, d.pitchTextBox.top + 300, d.pitchTextBox.width(),
                      d.pitchTextBox.height());
    p.setFont(font(8));
    p.setPen(Qt::black);
    p.drawText(pitch, Qt::AlignHCenter | Qt::AlignTop, deck == 0 ? QStringLiteral("+0.0%")
                                                                 : QStringLiteral("-6.0%"));
  }
  return screen;
}

// The screen in the help view, as the mixer composes it: the upper half with the
// help key pressed, the browser's area on the button face and the help picture in
// its place with its thin sunken edge.
QImage helpScreen(const QImage& screen, const QImage& strip, const QImage& help) {
  QImage shown = screen.copy();
  QPainter p(&shown);
  const Box& key = kViewIcons[5];
  p.drawImage(QPoint(key.left, key.top), strip, QRect(key.left, key.top, key.width(), key.height()));
  p.fillRect(QRect(kBeatDisplay.left, kBeatDisplay.top, kBeatDisplay.width(), kBeatDisplay.height()),
             QColor(239, 239, 239));
  const QRect place(40, 54, 719, 225);
  p.setPen(QColor(160, 160, 160));
  p.drawLine(place.left() - 1, place.top() - 1, place.right(), place.top() - 1);
  p.drawLine(place.left() - 1, place.top() - 1, place.left() - 1, place.bottom());
  p.setPen(QColor(255, 255, 255));
  p.drawLine(place.left() - 1, place.bottom() + 1, place.right() + 1, place.bottom() + 1);
  p.drawLine(place.right() + 1, place.top() - 1, place.right() + 1, place.bottom() + 1);
  p.drawImage(place.topLeft(), help);
  return shown;
}

// Every place the mixer hit-tests or draws into, outlined over the screen.
QImage placesMap(const QImage& screen) {
  QImage map = screen.copy();
  QPainter p(&map);
  p.setRenderHint(QPainter::Antialiasing, true);
  auto outline = [&](const Box& box, int dy, const QColor& colour) {
    p.setPen(QPen(colour, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(box.left + 0.5, box.top + dy + 0.5, box.width() - 1, box.height() - 1));
  };
  const QColor magenta(255, 0, 255);
  const QColor cyan(0, 255, 255);
  outline(kBeatDisplay, 0, cyan);
  for (const Box& icon : kViewIcons) outline(icon, 0, magenta);
  outline(kMinimiseHit, 0, cyan);
  outline(kCloseHit, 0, cyan);
  for (const DeckLayout& d : kDecks) {
    outline(d.timeBox, 300, cyan);
    outline(d.tempoBox, 300, cyan);
    outline(d.titleBox, 300, cyan);
    outline(d.pitchTextBox, 300, cyan);
    outline(d.tempoLock, 300, magenta);
    outline(d.pitchZeroHit, 300, cyan);
    p.setPen(QPen(cyan, 1));
    p.drawEllipse(QPointF(d.platterCircle.x + 0.5, d.platterCircle.y + 300.5), 73, 73);
    p.setPen(QPen(magenta, 0.8, Qt::DotLine));
    p.drawEllipse(QPointF(d.arcCentreX + 0.5, kArcCentreY + 300.5), kArcInner, kArcInner);
    p.drawEllipse(QPointF(d.arcCentreX + 0.5, kArcCentreY + 300.5), kArcOuter, kArcOuter);
  }
  outline(kVolumePad, 300, magenta);
  for (const SkinButton& button : kButtons) {
    if (button.deck < 0) continue;
    outline(button.pressedLook, 300, magenta);
    if (button.hit.radius > 0) {
      p.setPen(QPen(cyan, 1));
      p.drawEllipse(QPointF(button.hit.x + 0.5, button.hit.y + 300.5), button.hit.radius,
                    button.hit.radius);
    }
  }
  // The pad's hit diamond.
  p.setPen(QPen(cyan, 1));
  QPolygonF diamond;
  diamond << QPointF(399.5 - 0, 469 - 399.5 + 300) << QPointF((618 + 329) / 2.0, (618 - 329) / 2.0 + 300)
          << QPointF(399.5, 618 - 399.5 + 300) << QPointF((469 + 181) / 2.0, (469 - 181) / 2.0 + 300);
  p.drawPolygon(diamond);
  return map;
}

QByteArray resourceList(const QStringList& files) {
  QByteArray text;
  QTextStream stream(&text);
  stream << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/skin\">\n";
  for (const QString& file : files) stream << "  <file>" << file << "</file>\n";
  stream << "</qresource>\n</RCC>\n";
  stream.flush();
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  const QStringList arguments = application.arguments();
  Output out;
  for (int i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == QStringLiteral("--preview") && i + 1 < arguments.size()) {
      out.previewFolder = arguments[++i];
    } else if (out.folder.isEmpty()) {
      out.folder = arguments[i];
    } else {
      out.folder.clear();
      break;
    }
  }
  if (out.folder.isEmpty()) {
    std::fprintf(stderr, "usage: generate_skin <output folder> [--preview <folder>]\n");
    return 2;
  }

  writeRaw(out, skin::RAW_STARTUP, drawStartupPicture());

  const QImage top = drawUpperHalf(false);
  writeRaw(out, skin::RAW_TOP, top);
  writeRaw(out, skin::RAW_TOP_PRESSED, pressedStrip(top, drawUpperHalf(true)));

  QImage panels[2];
  for (int active = 0; active < 2; ++active) {
    panels[active] = drawDeckPanel(active, false);
    writeRaw(out, active == 0 ? skin::RAW_PANEL_0 : skin::RAW_PANEL_1, panels[active]);
    writeRaw(out, active == 0 ? skin::RAW_PRESSED_0 : skin::RAW_PRESSED_1,
             pressedColumns(panels[active], drawDeckPanel(active, true)),
             skin::PRESSED_FIRST_COLUMN);
  }

  const QImage pitchMarker = drawPitchMarker();
  const QImage pitchMask = drawPitchMarkerMask();
  const QImage padMarker = drawPadMarker();
  const QImage padMask = drawPadMarkerMask();
  writePng(out, QStringLiteral("bitmap/%1.png").arg(skin::BITMAP_PITCH_MARKER), pitchMarker);
  writePng(out, QStringLiteral("bitmap/%1.png").arg(skin::BITMAP_PITCH_MARKER_MASK), pitchMask);
  writePng(out, QStringLiteral("bitmap/%1.png").arg(skin::BITMAP_PAD_MARKER), padMarker);
  writePng(out, QStringLiteral("bitmap/%1.png").arg(skin::BITMAP_PAD_MARKER_MASK), padMask);

  for (const int id : skin::kButtonBitmaps) {
    writePng(out, QStringLiteral("bitmap/%1.png").arg(id), drawButtonBitmap(id));
  }
  const QImage trackIcons = drawTrackIcons();
  writePng(out, QStringLiteral("bitmap/%1.png").arg(skin::BITMAP_TRACK_ICONS), trackIcons);
  const QImage help = drawHelpPicture();
  writeFile(out, QStringLiteral("bitmap/%1.png").arg(skin::BITMAP_HELP), pngBytes(help));

  for (const skin::CursorPicture& cursor : skin::kCursors) {
    writePng(out, QStringLiteral("cursor/%1.png").arg(cursor.id), drawCursor(cursor.id));
  }
  for (const skin::IconPicture& icon : skin::kIcons) {
    writePng(out, QStringLiteral("icon/%1-%2.png").arg(icon.id).arg(icon.size),
             drawProgramIcon(icon.size));
  }

  if (!out.previewFolder.isEmpty()) {
    writePreview(out, QStringLiteral("small_pictures"), smallPictureSheet(out.smallPictures));
    writePreview(out, QStringLiteral("help"), help);
    for (int quarter = 0; quarter < 4; ++quarter) {
      const QImage part = help.copy((quarter % 2) * 360, (quarter / 2) * 112, 360, 113);
      writePreview(out, QStringLiteral("zoom_help_%1").arg(quarter),
                   part.scaled(part.width() * 3, part.height() * 3));
    }
    writePreview(out, QStringLiteral("browser_pictures"), browserPictureSheet(trackIcons));
    // The pictures as the mixer shows them, after the trip through 5-5-5.
    const QImage shownTop = decodeRaw555(encodeRaw555(top), 800, 300);
    for (int active = 0; active < 2; ++active) {
      const QImage shownPanel = decodeRaw555(encodeRaw555(panels[active]), 800, 300);
      const QImage screen =
          composedScreen(shownTop, shownPanel, pitchMarker, pitchMask, padMarker, padMask);
      writePreview(out, QStringLiteral("screen_deck%1_active").arg(active), screen);
      if (active != 0) continue;
      writePreview(out, QStringLiteral("places"), placesMap(screen));
      const QImage shownStrip =
          decodeRaw555(encodeRaw555(pressedStrip(top, drawUpperHalf(true))), 800, 50);
      writePreview(out, QStringLiteral("screen_help"), helpScreen(screen, shownStrip, help));
      // Everything pressed at once: the pressed strip and the pressed columns
      // pasted over the normal pictures, as the mixer pastes them one at a time.
      QImage pressed = screen.copy();
      {
        QPainter p(&pressed);
        p.drawImage(0, 0, decodeRaw555(encodeRaw555(pressedStrip(top, drawUpperHalf(true))), 800, 50));
        p.drawImage(skin::PRESSED_FIRST_COLUMN, 300,
                    decodeRaw555(encodeRaw555(pressedColumns(panels[0], drawDeckPanel(0, true)),
                                              skin::PRESSED_FIRST_COLUMN),
                                 400, 300));
      }
      writePreview(out, QStringLiteral("screen_pressed"), pressed);
      const struct {
        const char* name;
        const QImage* from;
        QRect area;
        int scale;
      } zooms[] = {
          {"zoom_toolbar_left", &screen, QRect(0, 0, 420, 60), 3},
          {"zoom_toolbar_right", &screen, QRect(400, 0, 400, 60), 3},
          {"zoom_toolbar_pressed", &pressed, QRect(0, 0, 420, 60), 3},
          {"zoom_deck0", &screen, QRect(0, 300, 400, 300), 2},
          {"zoom_deck1", &screen, QRect(400, 300, 400, 300), 2},
          {"zoom_pressed_deck0", &pressed, QRect(200, 300, 200, 300), 3},
          {"zoom_pressed_deck1", &pressed, QRect(400, 300, 200, 300), 3},
      };
      for (const auto& zoom : zooms) {
        const QImage part = zoom.from->copy(zoom.area);
        writePreview(out, QString::fromLatin1(zoom.name),
                     part.scaled(part.width() * zoom.scale, part.height() * zoom.scale));
      }
    }
  }

  const QStringList files = out.written;
  writeFile(out, QStringLiteral("skin.qrc"), resourceList(files));
  return out.failed ? 1 : 0;
}
