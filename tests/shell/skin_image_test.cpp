#include "mixer/screen/button_face_recolour.h"
#include "mixer/screen/skin_cursor.h"
#include "mixer/screen/skin_font.h"
#include "mixer/screen/skin_image.h"
#include "mixer/screen/skin_resources.h"
#include "mixer/surface/deck_panel_layout.h"
#include "mixer/surface/panel_fonts.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include <algorithm>
#include <string>

namespace mixotron {
namespace {

QByteArray rawWords(std::initializer_list<uint16_t> words) {
  QByteArray bytes;
  for (uint16_t word : words) {
    bytes.append(static_cast<char>(word & 0xFF));
    bytes.append(static_cast<char>(word >> 8));
  }
  return bytes;
}

TEST(SkinImage, RawWordsAreFiveFiveFiveWithTheFirstStoredRowAtTheBottom) {
  // Stored bottom row first: white, blue; then the top row: red, green.
  const QImage image = SkinImage::imageFromRaw(rawWords({0x7FFF, 0x001F, 0x7C00, 0x03E0}), 2, 2);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.pixel(0, 1), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 0));
}

TEST(SkinImage, RawDataShorterThanThePictureIsRefused) {
  EXPECT_TRUE(SkinImage::imageFromRaw(rawWords({0x7FFF, 0x001F, 0x7C00}), 2, 2).isNull());
}

TEST(SkinImage, LoadsEverySkinPictureInTheScreenFormat) {
  for (const skin::RawPicture& raw : skin::kRawPictures) {
    SCOPED_TRACE(raw.id);
    std::string fatal;
    auto image = SkinImage::loadRaw(raw.id, raw.width, raw.height, fatal);
    EXPECT_EQ(fatal, "");
    EXPECT_EQ(image->picture.size(), QSize(raw.width, raw.height));
    EXPECT_EQ(image->picture.format(), SkinImage::kScreenFormat);
  }
  for (const skin::BitmapPicture& bitmap : skin::kBitmaps) {
    SCOPED_TRACE(bitmap.id);
    std::string fatal;
    auto image = SkinImage::loadBitmap(bitmap.id, fatal);
    EXPECT_EQ(fatal, "");
    EXPECT_EQ(image->picture.size(), QSize(bitmap.width, bitmap.height));
  }
}

TEST(SkinImage, BlankFrameAndMissingPictures) {
  std::string fatal;
  auto frame = SkinImage::loadRaw(0, 800, 600, fatal);
  EXPECT_EQ(fatal, "");
  EXPECT_EQ(frame->picture.size(), QSize(800, 600));

  auto missing = SkinImage::loadRaw(171, 800, 300, fatal);
  EXPECT_EQ(fatal, "Impossible to load the graphics");
  ASSERT_NE(missing, nullptr);  // still returned, to be released at shutdown
  missing->release();

  fatal.clear();
  SkinImage::loadBitmap(151, fatal);
  EXPECT_EQ(fatal, "Impossible to load the graphics");
}

TEST(SkinImage, CursorsCarryTheirHotSpotsAndAMissingOneIsNone) {
  const std::optional<QCursor> scratch = loadSkinCursor(skin::CURSOR_SCRATCH);
  ASSERT_TRUE(scratch.has_value());
  EXPECT_EQ(scratch->hotSpot(), QPoint(16, 16));
  EXPECT_EQ(scratch->pixmap().size(), QSize(32, 32));
  EXPECT_FALSE(loadSkinCursor(157).has_value());
}

TEST(PanelFonts, CellsKeepTheirHeightsAndTheWidestTextsFitTheirBoxes) {
  const PanelFonts fonts = makePanelFonts();
  struct Case {
    const char* name;
    QFont font;
    int nominalHeight;
    QString widest;
    PixelRect box;
  } cases[] = {
      {"small", fonts.small, kFontSmallHeight, kWidestPitchText, kDeckPanelPlaces[0].pitchTextBox},
      {"medium", fonts.medium, kFontMediumHeight, kWidestTimeText, kDeckPanelPlaces[0].timeBox},
      {"large", fonts.large, kFontLargeHeight, kWidestTempoText, kDeckPanelPlaces[0].tempoBox},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QFontMetrics metrics(c.font);
    const int cell = std::max(c.nominalHeight, kSmallestFontCell);
    EXPECT_LE(metrics.height(), cell);
    EXPECT_GE(metrics.height(), cell - 3);
    EXPECT_LE(metrics.horizontalAdvance(c.widest), c.box.width());
  }
  EXPECT_LE(QFontMetrics(fonts.small).height(), kDeckPanelPlaces[0].pitchTextBox.height());
}

TEST(ButtonFaceRecolour, EveryPixelOfTheBottomLeftColourBecomesTheFace) {
  const QRgb key = qRgb(255, 0, 255);
  const QRgb ink = qRgb(0, 0, 0);
  QImage bitmap(3, 3, QImage::Format_RGB32);
  bitmap.fill(ink);
  bitmap.setPixel(0, 2, key);  // bottom-left: the key
  bitmap.setPixel(1, 1, key);  // inside the picture: replaced as well
  bitmap.setPixel(2, 0, key);
  const QColor face(212, 208, 200);
  recolourKeyColour(bitmap, face);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      const bool wasKey = (x == 0 && y == 2) || (x == 1 && y == 1) || (x == 2 && y == 0);
      EXPECT_EQ(bitmap.pixel(x, y), wasKey ? face.rgb() : ink) << x << "," << y;
    }
  }
  QImage none;
  recolourToButtonFace(none);
  EXPECT_TRUE(none.isNull());
}

}  // namespace
}  // namespace mixotron
