// The browser's small pictures: the button pictures and the track icons of its
// lists. They sit on the system's controls rather than on the skin, so they wear
// the crisp, outlined look of desktop toolbar icons instead of the skin's metal.
//
// Each picture is drawn on transparent first and then laid on its key colour: the
// button face's stand-in for the buttons, pure blue for the track icons. A drawn
// pixel that happens to land on the key colour is nudged off it, because the mixer
// would otherwise punch it out with the background.
#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

#include "mixer/screen/skin_resources.h"
#include "resources/skin/skin_pictures.h"
#include "resources/skin/stroke_font.h"

namespace mixotron::skinart {

namespace {

// ---- colours ----
const QColor kKeyGrey(192, 192, 192);      // stands for the button face
const QColor kListGrey(192, 192, 192);     // what the lists show behind an icon's edge
const QColor kSeeThroughBlue(0, 0, 255);
const QColor kOutline(24, 24, 32);
const QColor kPaper(255, 255, 255);
const QColor kPaperShade(214, 218, 226);
const QColor kPrintLine(120, 132, 168);
const QColor kFolderLight(255, 232, 128);
const QColor kFolderBody(240, 196, 64);
const QColor kFolderDark(168, 120, 16);
const QColor kFolderOutline(96, 64, 0);
const QColor kSignRed(214, 24, 24);
const QColor kSignRedDark(128, 0, 0);
const QColor kArrowGreen(60, 210, 90);
const QColor kArrowGreenDark(0, 80, 16);
const QColor kArrowBlue(90, 140, 255);
const QColor kArrowBlueDark(0, 24, 110);
const QColor kScreenTeal(0, 128, 128);
const QColor kScreenTealDeep(0, 84, 96);
const QColor kDiskBody(48, 58, 110);
const QColor kDiskShade(24, 30, 64);
const QColor kMetal(214, 218, 226);
const QColor kMetalDark(120, 126, 140);
const QColor kGlass(190, 226, 250);
const QColor kGlassDeep(110, 170, 220);
const QColor kQuestion(255, 214, 0);

// ---- geometry ----
const int kButtonSize = 20;
const QSize kSearchSize(105, 27);
// Below this coverage (out of 255) an icon's edge pixel is left see-through.
const int kIconEdgeThreshold = 96;

using Painting = std::function<void(QPainter&)>;

QImage paintedOnTransparent(QSize size, const Painting& paint) {
  QImage art(size, QImage::Format_ARGB32);
  art.fill(Qt::transparent);
  QPainter p(&art);
  p.setRenderHint(QPainter::Antialiasing, true);
  paint(p);
  return art;
}

// The nearest colour that is not the key: one step darker, or lighter for black.
QRgb offKey(QRgb key) {
  const int step = qGray(key) > 0 ? -1 : 1;
  return qRgb(qBound(0, qRed(key) + step, 255), qBound(0, qGreen(key) + step, 255),
              qBound(0, qBlue(key) + step, 255));
}

// A speck of background caught inside the drawing (a region of the key colour of
// at most this many pixels that does not reach the edge) would flicker through
// as button face; it becomes part of the drawing.
const int kLargestSpeck = 3;

void fillSpecks(QImage& image, QRgb key) {
  const QRect area = image.rect();
  std::vector<bool> seen(size_t(area.width() * area.height()), false);
  auto index = [&](QPoint at) { return size_t(at.y() * area.width() + at.x()); };
  auto isKey = [&](QPoint at) {
    return area.contains(at) && image.pixel(at) == key && !seen[index(at)];
  };
  for (int y = 0; y < area.height(); ++y) {
    for (int x = 0; x < area.width(); ++x) {
      if (!isKey({x, y})) continue;
      std::vector<QPoint> region;
      std::vector<QPoint> pending{{x, y}};
      seen[index({x, y})] = true;
      bool reachesEdge = false;
      while (!pending.empty()) {
        const QPoint at = pending.back();
        pending.pop_back();
        region.push_back(at);
        reachesEdge = reachesEdge || at.x() == 0 || at.y() == 0 || at.x() == area.right() ||
                      at.y() == area.bottom();
        for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
          if (isKey(at + step)) {
            seen[index(at + step)] = true;
            pending.push_back(at + step);
          }
        }
      }
      if (reachesEdge || int(region.size()) > kLargestSpeck) continue;
      for (const QPoint at : region) image.setPixel(at, offKey(key));
    }
  }
}

// Lays the drawing on the key colour. Pixels the drawing touches keep off the key.
QImage onKeyColour(const QImage& art, const QColor& key) {
  QImage image(art.size(), QImage::Format_RGB32);
  image.fill(key);
  {
    QPainter p(&image);
    p.drawImage(0, 0, art);
  }
  const QRgb keyRgb = key.rgb();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(art.pixel(x, y)) > 0 && image.pixel(x, y) == keyRgb) {
        image.setPixel(x, y, offKey(keyRgb));
      }
    }
  }
  fillSpecks(image, keyRgb);
  return image;
}

// An icon for a list: pixels the drawing covers well enough are laid on the list's
// grey, the rest become the see-through blue.
QImage onSeeThroughBlue(const QImage& art) {
  QImage image(art.size(), QImage::Format_RGB32);
  image.fill(kListGrey);
  {
    QPainter p(&image);
    p.drawImage(0, 0, art);
  }
  const QRgb blue = kSeeThroughBlue.rgb();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(art.pixel(x, y)) < kIconEdgeThreshold) {
        image.setPixel(x, y, blue);
      } else if (image.pixel(x, y) == blue) {
        image.setPixel(x, y, qRgb(0, 0, 254));
      }
    }
  }
  return image;
}

// A rectangle of whole pixels, left, top, right and bottom inclusive, outlined.
void pixelBox(QPainter& p, int left, int top, int right, int bottom, const QBrush& fill,
              const QColor& outline) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(QRect(left, top, right - left + 1, bottom - top + 1), outline);
  p.fillRect(QRect(left + 1, top + 1, right - left - 1, bottom - top - 1), fill);
  p.restore();
}

void pixelLine(QPainter& p, int x0, int y0, int x1, int y1, const QColor& colour) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(colour, 1));
  p.drawLine(x0, y0, x1, y1);
  p.restore();
}

// ---- shared little things ----

// Pixel art: one character a pixel, '.' left clear, the others from `palette`.
struct Ink {
  char key;
  QColor colour;
};

void pixelArt(QPainter& p, QPoint origin, std::initializer_list<const char*> rows,
              std::initializer_list<Ink> palette) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  int y = origin.y();
  for (const char* row : rows) {
    for (int x = 0; row[x] != '\0'; ++x) {
      for (const Ink& ink : palette) {
        if (ink.key == row[x]) p.fillRect(QRect(origin.x() + x, y, 1, 1), ink.colour);
      }
    }
    ++y;
  }
  p.restore();
}

// A compact disc of the given radius about `c`: silver with a rainbow sheen.
void compactDisc(QPainter& p, QPointF c, double radius) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  QConicalGradient sheen(c, 60);
  sheen.setColorAt(0.00, QColor(238, 240, 246));
  sheen.setColorAt(0.10, QColor(150, 220, 240));
  sheen.setColorAt(0.20, QColor(214, 200, 246));
  sheen.setColorAt(0.30, QColor(246, 236, 190));
  sheen.setColorAt(0.42, QColor(190, 196, 210));
  sheen.setColorAt(0.50, QColor(238, 240, 246));
  sheen.setColorAt(0.60, QColor(150, 220, 240));
  sheen.setColorAt(0.70, QColor(236, 190, 226));
  sheen.setColorAt(0.80, QColor(246, 236, 190));
  sheen.setColorAt(0.92, QColor(176, 182, 198));
  sheen.setColorAt(1.00, QColor(238, 240, 246));
  p.setPen(QPen(QColor(88, 92, 108), 1.0));
  p.setBrush(sheen);
  p.drawEllipse(c, radius - 0.5, radius - 0.5);
  // The clear hub and the hole.
  const double hub = std::max(1.8, radius * 0.4);
  p.setPen(QPen(QColor(130, 136, 150), 0.9));
  p.setBrush(QColor(226, 230, 238));
  p.drawEllipse(c, hub, hub);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(92, 96, 112));
  p.drawEllipse(c, hub * 0.45, hub * 0.45);
  p.restore();
}

// The prohibition sign: a red ring with a bar from upper left to lower right.
void prohibition(QPainter& p, QPointF c, double radius) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  const double ring = std::max(1.6, radius * 0.3);
  p.setPen(Qt::NoPen);
  p.setBrush(kSignRedDark);
  p.drawEllipse(c, radius, radius);
  p.setBrush(kPaper);
  p.drawEllipse(c, radius - ring, radius - ring);
  QRadialGradient red(c - QPointF(radius * 0.4, radius * 0.4), radius * 1.6);
  red.setColorAt(0, QColor(255, 90, 70));
  red.setColorAt(1, kSignRed);
  QPainterPath sign;
  sign.addEllipse(c, radius - 0.6, radius - 0.6);
  QPainterPath hole;
  hole.addEllipse(c, radius - ring, radius - ring);
  sign = sign.subtracted(hole);
  QPainterPath bar;
  const double half = ring * 0.55;
  const double reach = radius - ring + 0.3;
  const double d = reach / std::sqrt(2.0);
  bar.moveTo(c + QPointF(-d - half, -d + half));
  bar.lineTo(c + QPointF(-d + half, -d - half));
  bar.lineTo(c + QPointF(d + half, d - half));
  bar.lineTo(c + QPointF(d - half, d + half));
  bar.closeSubpath();
  p.fillPath(sign.united(bar), red);
  p.restore();
}

// A sheet of paper with a folded corner and printed lines.
void paperSheet(QPainter& p, int left, int top, int right, int bottom, int lines) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  const int fold = 3;
  QPolygon sheet;
  sheet << QPoint(left, top) << QPoint(right - fold, top) << QPoint(right, top + fold)
        << QPoint(right, bottom) << QPoint(left, bottom);
  QLinearGradient paper(left, top, right, bottom);
  paper.setColorAt(0, kPaper);
  paper.setColorAt(1, kPaperShade);
  p.setPen(QPen(kOutline, 1));
  p.setBrush(paper);
  p.drawPolygon(sheet);
  p.setPen(QPen(kOutline, 1));
  p.setBrush(kPaperShade);
  p.drawPolygon(QPolygon() << QPoint(right - fold, top) << QPoint(right - fold, top + fold)
                           << QPoint(right, top + fold));
  p.setPen(QPen(kPrintLine, 1));
  for (int i = 0; i < lines; ++i) {
    const int y = top + 3 + i * 2;
    if (y >= bottom - 1) break;
    const int end = right - 2 - ((i % 3 == 1) ? 2 : 0) - (i == 0 ? fold - 1 : 0);
    p.drawLine(left + 2, y, end, y);
  }
  p.restore();
}

// ---- the button pictures (drawn within pixels 2..17, the button's inside) ----

// Tree from the desktop: a monitor whose screen shows a folder tree.
void paintFromDesktop(QPainter& p) {
  QLinearGradient casing(0, 2, 0, 13);
  casing.setColorAt(0, QColor(244, 244, 248));
  casing.setColorAt(1, QColor(168, 170, 180));
  pixelBox(p, 2, 2, 17, 13, casing, kOutline);
  QLinearGradient screen(0, 4, 0, 11);
  screen.setColorAt(0, kScreenTeal);
  screen.setColorAt(1, kScreenTealDeep);
  pixelBox(p, 4, 4, 15, 11, screen, QColor(40, 44, 56));
  // The tree on the screen: a root and two branches with their folders.
  p.fillRect(QRect(6, 5, 3, 2), kFolderBody);
  pixelLine(p, 7, 7, 7, 10, QColor(230, 240, 240));
  pixelLine(p, 8, 8, 9, 8, QColor(230, 240, 240));
  pixelLine(p, 8, 10, 9, 10, QColor(230, 240, 240));
  p.fillRect(QRect(10, 7, 3, 2), kFolderLight);
  p.fillRect(QRect(10, 9, 3, 2), kFolderLight);
  // The stand.
  pixelBox(p, 8, 13, 11, 15, QColor(150, 152, 162), kOutline);
  QLinearGradient foot(0, 15, 0, 17);
  foot.setColorAt(0, QColor(220, 222, 228));
  foot.setColorAt(1, QColor(150, 152, 162));
  pixelBox(p, 5, 15, 14, 17, foot, kOutline);
}

// Tree from the selected folder: an open folder with the tree growing out of it.
void paintFromFolder(QPainter& p) {
  pixelArt(p, QPoint(2, 2),
           {
               "..KKKK..........",
               ".KYYYYKKKKKKK...",
               ".KYOOOOOOOOOK...",
               ".KYOKKKKKKKKKKK.",
               ".KYKYYYYYYYYYK..",
               ".KKOOOOOOOOOK...",
               ".KKKKKKKKKKK....",
               "...G............",
               "..........KK....",
               "...G.....KYYKKKK",
               "....G.G.GKOOOOOK",
               "...G.....KDDDDDK",
               ".........KKKKKKK",
               "...G......KK....",
               "....G.G.GKYYKKKK",
               ".........KKKKKKK",
           },
           {{'K', kFolderOutline}, {'Y', kFolderLight}, {'O', kFolderBody},
            {'D', kFolderDark}, {'G', QColor(56, 56, 64)}});
}

// One arrow of the shuffle sign along `path`, its head at the end pointing right.
void shuffleArrow(QPainter& p, const QPainterPath& path, QPointF head, const QColor& light,
                  const QColor& dark) {
  QPainterPath tip;
  tip.moveTo(head + QPointF(1.5, 0));
  tip.lineTo(head + QPointF(-2.5, -3.5));
  tip.lineTo(head + QPointF(-2.5, 3.5));
  tip.closeSubpath();
  // A gap of the background around the arrow in front keeps the crossing readable.
  p.save();
  p.setClipRect(QRectF(7.0, 7.5, 6.0, 5.0));
  QPen halo(kKeyGrey, 4.6);
  halo.setCapStyle(Qt::FlatCap);
  p.setPen(halo);
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.restore();
  QPen outline(dark, 3.2);
  outline.setCapStyle(Qt::FlatCap);
  outline.setJoinStyle(Qt::RoundJoin);
  p.setPen(outline);
  p.drawPath(path);
  p.setPen(QPen(dark, 1.0));
  p.setBrush(light);
  p.drawPath(tip);
  QPen body(light, 1.4);
  body.setCapStyle(Qt::FlatCap);
  body.setJoinStyle(Qt::RoundJoin);
  p.setPen(body);
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

// Shuffle: two arrows that cross.
void paintRandomize(QPainter& p) {
  QPainterPath down;
  down.moveTo(2.0, 6.5);
  down.lineTo(5.5, 6.5);
  down.cubicTo(9.0, 6.5, 9.5, 13.5, 13.0, 13.5);
  down.lineTo(14.0, 13.5);
  QPainterPath up;
  up.moveTo(2.0, 13.5);
  up.lineTo(5.5, 13.5);
  up.cubicTo(9.0, 13.5, 9.5, 6.5, 13.0, 6.5);
  up.lineTo(14.0, 6.5);
  shuffleArrow(p, up, QPointF(15.5, 6.5), kArrowBlue, kArrowBlueDark);
  shuffleArrow(p, down, QPointF(15.5, 13.5), kArrowGreen, kArrowGreenDark);
}

// Remove the played tracks: a list with the played sign on it.
void paintRemovePlayed(QPainter& p) {
  paperSheet(p, 2, 2, 13, 17, 7);
  prohibition(p, QPointF(13.5, 13.5), 4.6);
}

// Load a playlist: an opening folder with a green arrow rising out of it.
void paintLoadPlaylist(QPainter& p) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  // The back of the folder with its tab.
  p.fillRect(QRect(2, 6, 5, 2), kFolderOutline);
  QLinearGradient back(0, 7, 0, 17);
  back.setColorAt(0, kFolderBody);
  back.setColorAt(1, kFolderDark);
  pixelBox(p, 2, 7, 14, 17, back, kFolderOutline);
  // The front flap, open towards the viewer.
  QLinearGradient front(0, 10, 0, 17);
  front.setColorAt(0, kFolderLight);
  front.setColorAt(1, kFolderBody);
  p.setPen(QPen(kFolderOutline, 1));
  p.setBrush(front);
  p.drawPolygon(QPolygon() << QPoint(5, 10) << QPoint(17, 10) << QPoint(14, 17) << QPoint(2, 17));
  p.restore();
  // The arrow, curving up and to the right out of the folder.
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath stem;
  stem.moveTo(8.5, 9.0);
  stem.cubicTo(8.5, 5.0, 10.5, 3.5, 13.0, 3.5);
  QPen dark(kArrowGreenDark, 3.2);
  dark.setCapStyle(Qt::FlatCap);
  p.setPen(dark);
  p.setBrush(Qt::NoBrush);
  p.drawPath(stem);
  QPainterPath tip;
  tip.moveTo(17.0, 3.5);
  tip.lineTo(12.5, 0.2);
  tip.lineTo(12.5, 6.8);
  tip.closeSubpath();
  p.setPen(QPen(kArrowGreenDark, 1.0));
  p.setBrush(kArrowGreen);
  p.drawPath(tip);
  QPen light(kArrowGreen, 1.4);
  light.setCapStyle(Qt::FlatCap);
  p.setPen(light);
  p.setBrush(Qt::NoBrush);
  p.drawPath(stem);
  p.restore();
}

// Save a playlist: a floppy disk.
void paintSavePlaylist(QPainter& p) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  QLinearGradient body(2, 2, 17, 17);
  body.setColorAt(0, kDiskBody.lighter(130));
  body.setColorAt(1, kDiskShade);
  p.setPen(QPen(kOutline, 1));
  p.setBrush(body);
  p.drawPolygon(QPolygon() << QPoint(2, 2) << QPoint(16, 2) << QPoint(17, 3) << QPoint(17, 17)
                           << QPoint(2, 17));
  // The metal shutter with its window.
  QLinearGradient shutter(5, 0, 14, 0);
  shutter.setColorAt(0, kMetal);
  shutter.setColorAt(1, kMetalDark);
  pixelBox(p, 5, 2, 14, 7, shutter, kOutline);
  p.fillRect(QRect(11, 3, 2, 4), kDiskShade);
  // The label.
  pixelBox(p, 4, 10, 15, 17, kPaper, kOutline);
  p.fillRect(QRect(5, 12, 10, 1), QColor(220, 60, 50));
  p.fillRect(QRect(5, 14, 10, 1), kPrintLine);
  p.restore();
}

// The search button: a pair of spectacles and the word.
void paintSearch(QPainter& p) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  const QPointF lenses[2] = {QPointF(11.5, 15.0), QPointF(26.5, 15.0)};
  const double radius = 6.0;
  // The temples, folded back behind the frame.
  p.setPen(roundPen(kOutline, 1.6));
  p.drawLine(QPointF(5.6, 13.0), QPointF(4.0, 7.5));
  p.drawLine(QPointF(32.4, 13.0), QPointF(34.0, 7.5));
  // The bridge.
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(16.0, 11.0, 6.0, 6.0), 20 * 16, 140 * 16);
  for (const QPointF c : lenses) {
    QRadialGradient glass(c + QPointF(-2.0, -2.5), radius * 1.5);
    glass.setColorAt(0, QColor(246, 252, 255));
    glass.setColorAt(0.5, kGlass);
    glass.setColorAt(1, kGlassDeep);
    p.setPen(QPen(kOutline, 1.8));
    p.setBrush(glass);
    p.drawEllipse(c, radius, radius);
    p.setPen(roundPen(QColor(255, 255, 255), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(c.x() - 3.8, c.y() - 3.8, 7.6, 7.6), 100 * 16, 60 * 16);
  }
  p.restore();
  // The word, two pixels to a unit with a two-pixel pen on whole pixels.
  const Lettering big{2.0, 1.0, 1.5, 0.0};
  const QPainterPath word =
      placedLettering(QStringLiteral("SEARCH"), 38, 7, Align::Left, big).translated(-0.5, -0.5);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  QPen emboss(QColor(255, 255, 255), 2.0);
  emboss.setCapStyle(Qt::SquareCap);
  emboss.setJoinStyle(Qt::MiterJoin);
  p.setPen(emboss);
  p.setBrush(Qt::NoBrush);
  p.drawPath(word.translated(1, 1));
  QPen ink(QColor(16, 20, 40), 2.0);
  ink.setCapStyle(Qt::SquareCap);
  ink.setJoinStyle(Qt::MiterJoin);
  p.setPen(ink);
  p.drawPath(word);
  p.restore();
}

// ---- the track icons (16x16) ----

void paintKnownTrack(QPainter& p) { compactDisc(p, QPointF(8, 8), 7.8); }

void paintNewTrack(QPainter& p) {
  compactDisc(p, QPointF(7, 7), 6.8);
  pixelArt(p, QPoint(8, 5),
           {
               ".KKKKK.",
               "KYYYYYK",
               "KYKKKYYK",
               ".K..KYYK",
               "...KYYK.",
               "...KYK..",
               "...KKK..",
               "...KYK..",
               "...KKK..",
           },
           {{'K', kOutline}, {'Y', kQuestion}});
}

void paintPlayedTrack(QPainter& p) { prohibition(p, QPointF(8, 8), 7.6); }

void paintPlaylistFile(QPainter& p) {
  paperSheet(p, 1, 0, 12, 15, 7);
  compactDisc(p, QPointF(11, 11), 4.9);
}

const Painting kTrackIconPainters[skin::TRACK_ICON_COUNT] = {paintKnownTrack, paintNewTrack,
                                                             paintPlayedTrack, paintPlaylistFile};

}  // namespace

QColor buttonKeyColour() { return kKeyGrey; }

QImage drawButtonBitmap(int id) {
  Painting paint;
  QSize size(kButtonSize, kButtonSize);
  switch (id) {
    case skin::BITMAP_FROM_DESKTOP: paint = paintFromDesktop; break;
    case skin::BITMAP_FROM_FOLDER: paint = paintFromFolder; break;
    case skin::BITMAP_RANDOMIZE: paint = paintRandomize; break;
    case skin::BITMAP_REMOVE_PLAYED: paint = paintRemovePlayed; break;
    case skin::BITMAP_LOAD_PLAYLIST: paint = paintLoadPlaylist; break;
    case skin::BITMAP_SAVE_PLAYLIST: paint = paintSavePlaylist; break;
    case skin::BITMAP_SEARCH:
      paint = paintSearch;
      size = kSearchSize;
      break;
    default: return {};
  }
  // The outermost ring stays key colour: the button draws its edge there.
  const auto inside = [&](QPainter& p) {
    p.setClipRect(QRect(1, 1, size.width() - 2, size.height() - 2));
    paint(p);
  };
  return onKeyColour(paintedOnTransparent(size, inside), kKeyGrey);
}

QImage drawTrackIcon(int index) {
  if (index < 0 || index >= skin::TRACK_ICON_COUNT) return {};
  const int size = skin::TRACK_ICON_SIZE;
  return paintedOnTransparent(QSize(size, size), kTrackIconPainters[index]);
}

QImage drawTrackIcons() {
  const int size = skin::TRACK_ICON_SIZE;
  QImage strip(size * skin::TRACK_ICON_COUNT, size, QImage::Format_RGB32);
  QPainter p(&strip);
  for (int i = 0; i < skin::TRACK_ICON_COUNT; ++i) {
    p.drawImage(i * size, 0, onSeeThroughBlue(drawTrackIcon(i)));
  }
  return strip;
}

}  // namespace mixotron::skinart
