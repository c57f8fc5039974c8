#include "resources/skin/raw555.h"

#include <QColor>

namespace mixotron::skinart {

namespace {

// Thresholds 0..7 of a 4x4 Bayer matrix, added before a channel drops its low
// three bits.
constexpr int kBayer[4][4] = {
    {0, 4, 1, 5},
    {6, 2, 7, 3},
    {1, 5, 0, 4},
    {7, 3, 6, 2},
};

int toFiveBits(int value, int threshold) {
  const int five = (value + threshold) >> 3;
  return five > 31 ? 31 : five;
}

}  // namespace

QByteArray encodeRaw555(const QImage& picture, int originX, int originY) {
  const QImage source = picture.convertToFormat(QImage::Format_RGB32);
  const int width = source.width();
  const int height = source.height();
  QByteArray data(qsizetype(width) * height * 2, '\0');
  char* out = data.data();
  for (int row = height - 1; row >= 0; --row) {
    const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(row));
    for (int x = 0; x < width; ++x) {
      const int threshold = kBayer[(row + originY) & 3][(x + originX) & 3];
      const QRgb pixel = line[x];
      const int word = (toFiveBits(qRed(pixel), threshold) << 10) |
                       (toFiveBits(qGreen(pixel), threshold) << 5) |
                       toFiveBits(qBlue(pixel), threshold);
      *out++ = char(word & 0xFF);
      *out++ = char((word >> 8) & 0x7F);
    }
  }
  return data;
}

QImage decodeRaw555(const QByteArray& data, int width, int height) {
  if (width <= 0 || height <= 0 || data.size() != qsizetype(width) * height * 2) return {};
  QImage picture(width, height, QImage::Format_RGB32);
  const auto* in = reinterpret_cast<const unsigned char*>(data.constData());
  for (int row = height - 1; row >= 0; --row) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(row));
    for (int x = 0; x < width; ++x) {
      const int word = in[0] | (in[1] << 8);
      in += 2;
      const int r = (word >> 10) & 31;
      const int g = (word >> 5) & 31;
      const int b = word & 31;
      line[x] = qRgb((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
    }
  }
  return picture;
}

}  // namespace mixotron::skinart
