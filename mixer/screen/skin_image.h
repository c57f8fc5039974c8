#pragma once

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPen>

#include <memory>
#include <string>

namespace mixotron {

// One picture of the skin, ready for copying: converted once, at load, into the
// screen's pixel format, so that every later copy is a plain copy. It also keeps
// what is selected into it for drawing (font and pen), as the frame's drawing
// code expects of its device context.
class SkinImage {
 public:
  // The format every loaded picture is converted into: the one the window's
  // backing store is drawn from fastest, and one the mask raster operations accept.
  static constexpr QImage::Format kScreenFormat = QImage::Format_RGB32;

  // Loads raw picture `id` (see mixer/screen/skin_resources.h) of the given size;
  // id 0 makes a blank picture (the frame). On failure stores the fatal start-up
  // message and still returns the object, to be released at shutdown.
  static std::unique_ptr<SkinImage> loadRaw(int id, int width, int height,
                                            std::string& fatalMessage);
  // Loads bitmap `id` (a PNG resource); failures as for loadRaw.
  static std::unique_ptr<SkinImage> loadBitmap(int id, std::string& fatalMessage);

  // Raw skin pixels as a picture: little-endian 5-5-5 words, rows stored bottom-up.
  // A null picture when `bytes` is shorter than width x height words.
  static QImage imageFromRaw(const QByteArray& bytes, int width, int height);

  // Frees the picture.
  void release() { picture = QImage(); }

  // Selection into the picture's drawing state; each returns what it replaces.
  QFont selectFont(const QFont& newFont);
  QPen selectPen(const QPen& newPen);

  QImage picture;
  QFont font;
  QPen pen;
};

}  // namespace mixotron
