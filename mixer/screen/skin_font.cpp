#include "mixer/screen/skin_font.h"

#include <QFontMetrics>
#include <QStringList>

#include <algorithm>

namespace mixotron {

namespace {

QFont sansSerifFont(int pixelSize, int stretch) {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                    QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans"),
                    QStringLiteral("Sans Serif")});
  font.setStyleHint(QFont::SansSerif);
  font.setWeight(QFont::Normal);
  font.setPixelSize(pixelSize);
  font.setStretch(stretch);
  return font;
}

// The largest size whose cell fits: fonts differ in how much they add above and
// below their letters.
int pixelSizeForCell(int cellHeight) {
  for (int pixelSize = cellHeight; pixelSize > 1; --pixelSize) {
    if (QFontMetrics(sansSerifFont(pixelSize, QFont::Unstretched)).height() <= cellHeight) {
      return pixelSize;
    }
  }
  return 1;
}

}  // namespace

QFont makeSkinFont(int cellHeight, const QString& widestText, int width) {
  const int pixelSize = pixelSizeForCell(std::max(cellHeight, kSmallestFontCell));
  const int stretches[] = {QFont::Unstretched, QFont::SemiCondensed, QFont::Condensed,
                           QFont::ExtraCondensed};
  for (int stretch : stretches) {
    QFont font = sansSerifFont(pixelSize, stretch);
    if (QFontMetrics(font).horizontalAdvance(widestText) <= width) return font;
  }
  return sansSerifFont(pixelSize, QFont::ExtraCondensed);
}

}  // namespace mixotron
