#include "resources/skin/raw555.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

namespace mixotron::skinart {
namespace {

uint16_t wordAt(const QByteArray& data, int index) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
  return uint16_t(bytes[2 * index] | (bytes[2 * index + 1] << 8));
}

// Two rows of three pixels; the stored data must start with the bottom row, each
// word little-endian 5-5-5 with bit 15 clear, and read back through Qt's own
// RGB555 format (as the mixer loads it) to the same colours.
TEST(Raw555, StoresBottomRowFirstInLittleEndianWords) {
  QImage picture(3, 2, QImage::Format_RGB32);
  picture.setPixel(0, 0, qRgb(255, 255, 255));
  picture.setPixel(1, 0, qRgb(0, 0, 255));
  picture.setPixel(2, 0, qRgb(255, 0, 0));
  picture.setPixel(0, 1, qRgb(255, 0, 0));
  picture.setPixel(1, 1, qRgb(0, 0, 0));
  picture.setPixel(2, 1, qRgb(0, 255, 0));

  const QByteArray raw = encodeRaw555(picture);
  ASSERT_EQ(raw.size(), 3 * 2 * 2);
  // Bottom row first.
  EXPECT_EQ(wordAt(raw, 0), 0x7C00);
  EXPECT_EQ(wordAt(raw, 1), 0x0000);
  EXPECT_EQ(wordAt(raw, 2), 0x03E0);
  // Then the top row.
  EXPECT_EQ(wordAt(raw, 3), 0x7FFF);
  EXPECT_EQ(wordAt(raw, 4), 0x001F);
  EXPECT_EQ(wordAt(raw, 5), 0x7C00);
  EXPECT_EQ(static_cast<unsigned char>(raw[6]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(raw[7]), 0x7F);

  const QImage loaded =
      QImage(reinterpret_cast<const uchar*>(raw.constData()), 3, 2, 6, QImage::Format_RGB555)
          .mirrored();
  EXPECT_EQ(loaded.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(loaded.pixel(1, 0), qRgb(0, 0, 255));
  EXPECT_EQ(loaded.pixel(2, 0), qRgb(255, 0, 0));
  EXPECT_EQ(loaded.pixel(0, 1), qRgb(255, 0, 0));
  EXPECT_EQ(loaded.pixel(2, 1), qRgb(0, 255, 0));
  EXPECT_EQ(decodeRaw555(raw, 3, 2), loaded.convertToFormat(QImage::Format_RGB32));
}

// Flat colours on exact five-bit steps stay flat; soft colours are dithered, but a
// crop encoded with its origin dithers exactly like the whole picture, which is
// what keeps the pressed pictures identical to the panel around the buttons.
TEST(Raw555, DithersByPictureCoordinatesAndKeepsExactColoursFlat) {
  QImage flat(8, 8, QImage::Format_RGB32);
  flat.fill(QColor(8, 16, 200));
  const QByteArray flatRaw = encodeRaw555(flat);
  for (int i = 1; i < 64; ++i) ASSERT_EQ(wordAt(flatRaw, i), wordAt(flatRaw, 0));

  QImage soft(12, 6, QImage::Format_RGB32);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 12; ++x) soft.setPixel(x, y, qRgb(20 + x * 9, 100 + y * 3, 77));
  }
  const QByteArray whole = encodeRaw555(soft);
  const QByteArray crop = encodeRaw555(soft.copy(5, 0, 6, 6), 5, 0);
  for (int row = 0; row < 6; ++row) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(wordAt(crop, row * 6 + x), wordAt(whole, row * 12 + x + 5));
    }
  }
}

}  // namespace
}  // namespace mixotron::skinart
