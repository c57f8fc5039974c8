#include "mixer/screen/button_face_recolour.h"

#include <QGuiApplication>
#include <QPalette>

namespace mixotron {

QColor buttonFaceColour() { return QGuiApplication::palette().color(QPalette::Button); }

void recolourToButtonFace(QImage& bitmap) { recolourKeyColour(bitmap, buttonFaceColour()); }

void recolourKeyColour(QImage& bitmap, QColor face) {
  if (bitmap.isNull()) return;
  QImage pixels = bitmap.convertToFormat(QImage::Format_RGB32);
  const QRgb key = pixels.pixel(0, pixels.height() - 1);
  const QRgb replacement = face.rgb();
  for (int y = 0; y < pixels.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(y));
    for (int x = 0; x < pixels.width(); ++x) {
      if (line[x] == key) line[x] = replacement;
    }
  }
  bitmap = pixels.convertToFormat(bitmap.format());
}

}  // namespace mixotron
