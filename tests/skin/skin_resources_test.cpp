#include "mixer/screen/skin_resources.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

#include "resources/skin/raw555.h"
#include "resources/skin/skin_layout.h"
#include "tests/support/isolated_test.h"

namespace mixotron::skin {
namespace {

using skinart::Box;

QByteArray resourceBytes(const char* path) {
  QFile file(QString::fromLatin1(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// A raw picture from the resources, as the mixer shows it (top row first).
QImage rawPicture(int id) {
  const RawPicture* picture = findRawPicture(id);
  if (!picture) return {};
  return skinart::decodeRaw555(resourceBytes(picture->path), picture->width, picture->height);
}

QImage pngPicture(const char* path) {
  return QImage::fromData(resourceBytes(path), "PNG");
}

int differingPixels(const QImage& a, QPoint atA, const QImage& b, QPoint atB, QSize size) {
  int count = 0;
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      if (a.pixel(atA.x() + x, atA.y() + y) != b.pixel(atB.x() + x, atB.y() + y)) ++count;
    }
  }
  return count;
}

bool inside(const Box& box, int x, int y) {
  return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

// The box holds one colour only, and returns it.
QRgb uniformColour(const QImage& image, const Box& box, int dy = 0) {
  const QRgb first = image.pixel(box.left, box.top + dy);
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) {
      EXPECT_EQ(image.pixel(x, y + dy), first) << "at " << x << "," << y;
      if (image.pixel(x, y + dy) != first) return first;
    }
  }
  return first;
}

TEST(SkinResources, RawPicturesHaveTheirExactSizeAndBit15Clear) {
  ASSERT_TRUE(resourcesLinked());
  for (const RawPicture& picture : kRawPictures) {
    SCOPED_TRACE(picture.id);
    const QByteArray bytes = resourceBytes(picture.path);
    ASSERT_EQ(bytes.size(), rawByteCount(picture));
    for (qsizetype i = 1; i < bytes.size(); i += 2) {
      ASSERT_EQ(static_cast<unsigned char>(bytes[i]) & 0x80, 0) << "word " << i / 2;
    }
  }
}

// Every button with a pressed look shows a visibly different picture in its
// rectangle, and the pressed pictures equal the normal ones everywhere else, so a
// copied rectangle never drags a stray edge along.
TEST(SkinResources, EveryButtonLooksPressedInItsRectangleOnly) {
  for (int active = 0; active < 2; ++active) {
    SCOPED_TRACE(active);
    const QImage panel = rawPicture(active == 0 ? RAW_PANEL_0 : RAW_PANEL_1);
    const QImage pressed = rawPicture(active == 0 ? RAW_PRESSED_0 : RAW_PRESSED_1);
    ASSERT_FALSE(panel.isNull());
    ASSERT_FALSE(pressed.isNull());
    for (const skinart::SkinButton& button : skinart::kButtons) {
      if (button.deck < 0) continue;
      const Box& box = button.pressedLook;
      const int area = box.width() * box.height();
      const int changed =
          differingPixels(panel, QPoint(box.left, box.top), pressed,
                          QPoint(box.left - PRESSED_FIRST_COLUMN, box.top),
                          QSize(box.width(), box.height()));
      EXPECT_GT(changed, area / 5) << "button at " << box.left << "," << box.top;
    }
    for (int y = 0; y < 300; ++y) {
      for (int x = PRESSED_FIRST_COLUMN; x < PRESSED_FIRST_COLUMN + 400; ++x) {
        bool onButton = false;
        for (const skinart::SkinButton& button : skinart::kButtons) {
          onButton = onButton || (button.deck >= 0 && inside(button.pressedLook, x, y));
        }
        if (!onButton) {
          ASSERT_EQ(pressed.pixel(x - PRESSED_FIRST_COLUMN, y), panel.pixel(x, y))
              << "at " << x << "," << y;
        }
      }
    }
  }

  const QImage top = rawPicture(RAW_TOP);
  const QImage strip = rawPicture(RAW_TOP_PRESSED);
  std::vector<Box> keys(std::begin(skinart::kViewIcons), std::end(skinart::kViewIcons));
  keys.push_back(skinart::kMinimiseButton);
  keys.push_back(skinart::kCloseButton);
  for (const Box& key : keys) {
    const int changed = differingPixels(top, QPoint(key.left, key.top), strip,
                                        QPoint(key.left, key.top), QSize(key.width(), key.height()));
    EXPECT_GT(changed, key.width() * key.height() / 5) << "key at " << key.left;
  }
  for (int y = 0; y < skinart::kToolbarHeight; ++y) {
    for (int x = 0; x < 800; ++x) {
      bool onKey = false;
      for (const Box& key : keys) onKey = onKey || inside(key, x, y);
      if (!onKey) {
        ASSERT_EQ(strip.pixel(x, y), top.pixel(x, y)) << "at " << x << "," << y;
      }
    }
  }
}

// The places the mixer draws into at run time are clean: the beat display and the
// time, tempo and title boxes plain and dark (yellow and green text), the pitch
// percentage box plain and light (black text).
TEST(SkinResources, DisplayAreasArePlainForRunTimeDrawing) {
  const QImage top = rawPicture(RAW_TOP);
  ASSERT_FALSE(top.isNull());
  EXPECT_LT(qGray(uniformColour(top, skinart::kBeatDisplay)), 24);
  for (const int id : {RAW_PANEL_0, RAW_PANEL_1}) {
    SCOPED_TRACE(id);
    const QImage panel = rawPicture(id);
    ASSERT_FALSE(panel.isNull());
    for (const skinart::DeckLayout& deck : skinart::kDecks) {
      EXPECT_LT(qGray(uniformColour(panel, deck.timeBox)), 40);
      EXPECT_LT(qGray(uniformColour(panel, deck.tempoBox)), 40);
      EXPECT_LT(qGray(uniformColour(panel, deck.titleBox)), 40);
      EXPECT_GT(qGray(uniformColour(panel, deck.pitchTextBox)), 120);
    }
  }
}

// Markers are drawn AND-mask then OR-marker: the mask is pure black and white,
// the marker is black wherever the mask lets the background through, and each
// has a visible shape.
TEST(SkinResources, MarkersMatchTheirMasks) {
  const struct {
    int marker;
    int mask;
  } pairs[] = {{BITMAP_PITCH_MARKER, BITMAP_PITCH_MARKER_MASK},
               {BITMAP_PAD_MARKER, BITMAP_PAD_MARKER_MASK}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair.marker);
    const BitmapPicture* markerFormat = findBitmap(pair.marker);
    const BitmapPicture* maskFormat = findBitmap(pair.mask);
    ASSERT_NE(markerFormat, nullptr);
    ASSERT_NE(maskFormat, nullptr);
    const QImage marker = pngPicture(markerFormat->path);
    const QImage mask = pngPicture(maskFormat->path);
    ASSERT_EQ(marker.size(), QSize(markerFormat->width, markerFormat->height));
    ASSERT_EQ(mask.size(), QSize(maskFormat->width, maskFormat->height));
    int under = 0;
    int lit = 0;
    for (int y = 0; y < mask.height(); ++y) {
      for (int x = 0; x < mask.width(); ++x) {
        const QRgb m = mask.pixel(x, y) & 0xFFFFFF;
        ASSERT_TRUE(m == 0 || m == 0xFFFFFF) << "mask at " << x << "," << y;
        const QRgb k = marker.pixel(x, y) & 0xFFFFFF;
        if (m == 0xFFFFFF) {
          EXPECT_EQ(k, 0u) << "marker shows outside its mask at " << x << "," << y;
        } else {
          ++under;
          if (k != 0) ++lit;
        }
      }
    }
    EXPECT_GT(under, mask.width() * mask.height() / 4);
    EXPECT_GT(lit, under / 2);
    // The background shows around the shape: the corners are open.
    EXPECT_EQ(mask.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
  }
}

TEST(SkinResources, CursorsAreMonochromeWithTheirHotSpotOnTheShape) {
  for (const CursorPicture& cursor : kCursors) {
    SCOPED_TRACE(cursor.id);
    const QImage image = pngPicture(cursor.path).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(CURSOR_SIZE, CURSOR_SIZE));
    int black = 0;
    int white = 0;
    for (int y = 0; y < CURSOR_SIZE; ++y) {
      for (int x = 0; x < CURSOR_SIZE; ++x) {
        const QRgb pixel = image.pixel(x, y);
        if (qAlpha(pixel) == 0) continue;
        ASSERT_EQ(qAlpha(pixel), 255) << x << "," << y;
        const QRgb colour = pixel & 0xFFFFFF;
        ASSERT_TRUE(colour == 0 || colour == 0xFFFFFF) << x << "," << y;
        (colour == 0 ? black : white)++;
      }
    }
    EXPECT_GT(black, 20);
    EXPECT_GT(white, 20);
    EXPECT_EQ(qAlpha(image.pixel(cursor.hotX, cursor.hotY)), 255);
  }
  for (const IconPicture& icon : kIcons) {
    EXPECT_EQ(pngPicture(icon.path).size(), QSize(icon.size, icon.size)) << icon.path;
  }
}

TEST(SkinResources, EveryBitmapHasItsListedSize) {
  for (const BitmapPicture& picture : kBitmaps) {
    SCOPED_TRACE(picture.id);
    const QImage image = pngPicture(picture.path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(picture.width, picture.height));
  }
}

// The sizes of the regions of `colour` in the area that do not touch its edge,
// neighbours counted across sides only.
std::vector<int> enclosedRegions(const QImage& image, QRect area, QRgb colour) {
  std::vector<bool> seen(static_cast<size_t>(area.width() * area.height()), false);
  auto index = [&](QPoint at) {
    return static_cast<size_t>((at.y() - area.top()) * area.width() + (at.x() - area.left()));
  };
  auto matches = [&](QPoint at) {
    return area.contains(at) && (image.pixel(at) & 0xFFFFFF) == colour && !seen[index(at)];
  };
  std::vector<int> sizes;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (!matches({x, y})) continue;
      int size = 0;
      bool touchesEdge = false;
      std::vector<QPoint> pending{{x, y}};
      seen[index({x, y})] = true;
      while (!pending.empty()) {
        const QPoint at = pending.back();
        pending.pop_back();
        ++size;
        touchesEdge = touchesEdge || at.x() == area.left() || at.x() == area.right() ||
                      at.y() == area.top() || at.y() == area.bottom();
        for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
          if (matches(at + step)) {
            seen[index(at + step)] = true;
            pending.push_back(at + step);
          }
        }
      }
      if (!touchesEdge) sizes.push_back(size);
    }
  }
  return sizes;
}

// A speck of the key colour inside a drawing is a drawn pixel that the mixer would
// punch out; larger enclosed regions are background seen through the drawing.
const int kLargestSpeck = 3;

int specks(const QImage& image, QRect area, QRgb colour) {
  const std::vector<int> regions = enclosedRegions(image, area, colour);
  return int(std::count_if(regions.begin(), regions.end(),
                           [](int size) { return size <= kLargestSpeck; }));
}

// The mixer swaps every pixel of the bottom-left colour for the button face, so
// that colour must be the background alone: it runs all round the edge (where the
// button draws its own bevel), no speck of it stands inside the drawing, and the
// drawing covers a good part of the button.
TEST(SkinResources, ButtonBitmapsHaveTheirKeyColourAsBackgroundOnly) {
  for (const int id : kButtonBitmaps) {
    SCOPED_TRACE(id);
    const BitmapPicture* format = findBitmap(id);
    ASSERT_NE(format, nullptr);
    const QImage image = pngPicture(format->path);
    ASSERT_EQ(image.size(), QSize(format->width, format->height));
    const QRgb key = image.pixel(0, image.height() - 1) & 0xFFFFFF;
    const QRect all = image.rect();
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const bool onEdge = x == 0 || y == 0 || x == all.right() || y == all.bottom();
        const bool isKey = (image.pixel(x, y) & 0xFFFFFF) == key;
        if (onEdge) {
          EXPECT_TRUE(isKey) << "edge at " << x << "," << y;
        }
        if (!isKey) ++drawn;
      }
    }
    EXPECT_EQ(specks(image, all, key), 0);
    EXPECT_GT(drawn, image.width() * image.height() / 4);
  }
}

// The lists see through pure blue only around each icon; each icon shows a
// picture of its own.
TEST(SkinResources, TrackIconsAreSeenThroughOnlyAroundTheirShapes) {
  const BitmapPicture* format = findBitmap(BITMAP_TRACK_ICONS);
  ASSERT_NE(format, nullptr);
  const QImage strip = pngPicture(format->path).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(strip.size(), QSize(TRACK_ICON_SIZE * TRACK_ICON_COUNT, TRACK_ICON_SIZE));
  std::vector<QImage> icons;
  for (int i = 0; i < TRACK_ICON_COUNT; ++i) {
    SCOPED_TRACE(i);
    const QRect cell(i * TRACK_ICON_SIZE, 0, TRACK_ICON_SIZE, TRACK_ICON_SIZE);
    EXPECT_EQ(strip.pixel(cell.topLeft()) & 0xFFFFFF, TRACK_ICON_SEE_THROUGH);
    EXPECT_TRUE(enclosedRegions(strip, cell, TRACK_ICON_SEE_THROUGH).empty());
    int shown = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
      for (int x = cell.left(); x <= cell.right(); ++x) {
        if ((strip.pixel(x, y) & 0xFFFFFF) != TRACK_ICON_SEE_THROUGH) ++shown;
      }
    }
    EXPECT_GT(shown, TRACK_ICON_SIZE * TRACK_ICON_SIZE / 3);
    icons.push_back(strip.copy(cell));
  }
  for (int a = 0; a < TRACK_ICON_COUNT; ++a) {
    for (int b = a + 1; b < TRACK_ICON_COUNT; ++b) {
      EXPECT_GT(differingPixels(icons[a], {0, 0}, icons[b], {0, 0}, icons[a].size()), 30)
          << a << " and " << b;
    }
  }
}

// True when the drawn pixels of a button picture (inside the button's bevel, key
// colour left out) stand somewhere in the picture.
bool showsButton(const QImage& picture, const QImage& button) {
  const QRgb key = button.pixel(0, button.height() - 1);
  const QRect inside = button.rect().adjusted(2, 2, -2, -2);
  for (int top = 0; top + button.height() <= picture.height(); ++top) {
    for (int left = 0; left + button.width() <= picture.width(); ++left) {
      bool same = true;
      for (int y = inside.top(); same && y <= inside.bottom(); ++y) {
        for (int x = inside.left(); same && x <= inside.right(); ++x) {
          const QRgb pixel = button.pixel(x, y);
          same = pixel == key || pixel == picture.pixel(left + x, top + y);
        }
      }
      if (same) return true;
    }
  }
  return false;
}

// The help picture explains the browser's buttons with their own pictures.
TEST(SkinResources, HelpPictureShowsTheBrowserButtons) {
  const BitmapPicture* format = findBitmap(BITMAP_HELP);
  ASSERT_NE(format, nullptr);
  const QImage help = pngPicture(format->path).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(help.size(), QSize(format->width, format->height));
  for (const int id : {BITMAP_FROM_DESKTOP, BITMAP_FROM_FOLDER, BITMAP_RANDOMIZE,
                       BITMAP_REMOVE_PLAYED, BITMAP_LOAD_PLAYLIST, BITMAP_SAVE_PLAYLIST}) {
    const QImage button = pngPicture(findBitmap(id)->path).convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(showsButton(help, button)) << id;
  }
}

class SkinGenerator : public testing::IsolatedTest {};

// A fresh run of the generator writes exactly the bytes the build embedded.
TEST_F(SkinGenerator, DrawsTheSameBytesOnEveryRun) {
  const std::string command = std::string("QT_QPA_PLATFORM=offscreen '") +
                              MIXOTRON_SKIN_GENERATOR + "' '" + tempDir().string() + "/out'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const QString folder = QString::fromStdString(tempDir().string() + "/out/");
  auto compare = [&](const char* resourcePath) {
    const QString relative = QString::fromLatin1(resourcePath).mid(QStringLiteral(":/skin/").size());
    QFile file(folder + relative);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(relative);
    EXPECT_TRUE(file.readAll() == resourceBytes(resourcePath)) << qPrintable(relative);
  };
  for (const RawPicture& picture : kRawPictures) compare(picture.path);
  for (const BitmapPicture& picture : kBitmaps) compare(picture.path);
  for (const CursorPicture& cursor : kCursors) compare(cursor.path);
  for (const IconPicture& icon : kIcons) compare(icon.path);
}

}  // namespace
}  // namespace mixotron::skin
