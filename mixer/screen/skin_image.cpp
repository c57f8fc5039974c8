#include "mixer/screen/skin_image.h"

#include "mixer/screen/screen_failure_messages.h"
#include "mixer/screen/skin_resources.h"

#include <QFile>
#include <QGuiApplication>
#include <QtEndian>

namespace mixotron {

namespace {

QByteArray readResource(const char* path) {
  QFile file(QString::fromLatin1(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// The picture of a raw resource, or a null picture when it cannot be had.
QImage loadRawResource(int id, int width, int height) {
  const skin::RawPicture* raw = skin::findRawPicture(id);
  if (!raw) return {};
  return SkinImage::imageFromRaw(readResource(raw->path), width, height);
}

// A skin picture needs a screen to be compatible with.
bool screenAvailable() { return qGuiApp != nullptr; }

}  // namespace

QImage SkinImage::imageFromRaw(const QByteArray& bytes, int width, int height) {
  const qsizetype rowBytes = static_cast<qsizetype>(width) * 2;
  if (width <= 0 || height <= 0 || bytes.size() < rowBytes * height) return {};
  QImage image(width, height, QImage::Format_RGB555);
  if (image.isNull()) return {};
  const uchar* data = reinterpret_cast<const uchar*>(bytes.constData());
  for (int storedRow = 0; storedRow < height; ++storedRow) {
    // The first stored row is the bottom row of the picture.
    auto* line = reinterpret_cast<quint16*>(image.scanLine(height - 1 - storedRow));
    const uchar* source = data + storedRow * rowBytes;
    for (int x = 0; x < width; ++x) line[x] = qFromLittleEndian<quint16>(source + 2 * x);
  }
  return image;
}

std::unique_ptr<SkinImage> SkinImage::loadRaw(int id, int width, int height,
                                              std::string& fatalMessage) {
  auto image = std::make_unique<SkinImage>();
  if (!screenAvailable()) {
    fatalMessage = kNoGraphicScreenMessage;
    return image;
  }
  QImage picture(width, height, kScreenFormat);
  if (picture.isNull()) {
    fatalMessage = kVideoDriverErrorMessage;
    return image;
  }
  if (id != 0) {
    const QImage raw = loadRawResource(id, width, height);
    if (raw.isNull()) {
      fatalMessage = kGraphicsNotLoadedMessage;
      return image;
    }
    picture = raw.convertToFormat(kScreenFormat);
  } else {
    // Nothing is drawn into the frame before the deck panel; black keeps a stray
    // early repaint from showing noise.
    picture.fill(Qt::black);
  }
  image->picture = picture;
  return image;
}

std::unique_ptr<SkinImage> SkinImage::loadBitmap(int id, std::string& fatalMessage) {
  auto image = std::make_unique<SkinImage>();
  if (!screenAvailable()) {
    fatalMessage = kNoGraphicScreenMessage;
    return image;
  }
  const skin::BitmapPicture* bitmap = skin::findBitmap(id);
  const QImage loaded = bitmap ? QImage(QString::fromLatin1(bitmap->path)) : QImage();
  if (loaded.isNull()) {
    fatalMessage = kGraphicsNotLoadedMessage;
    return image;
  }
  image->picture = loaded.convertToFormat(kScreenFormat);
  if (image->picture.isNull()) fatalMessage = kVideoDriverErrorMessage;
  return image;
}

QFont SkinImage::selectFont(const QFont& newFont) {
  QFont old = font;
  font = newFont;
  return old;
}

QPen SkinImage::selectPen(const QPen& newPen) {
  QPen old = pen;
  pen = newPen;
  return old;
}

}  // namespace mixotron
