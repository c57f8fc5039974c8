#include "mixer/screen/skin_resources.h"

#include <QFile>

namespace mixotron::skin {

// The mixer loads raw pictures with SetDIBits-like row copies of width x 2 bytes
// and expects rows of whole 32-bit words.
static_assert([] {
  for (const RawPicture& picture : kRawPictures) {
    if (picture.width % 2 != 0 || picture.width <= 0 || picture.height <= 0) return false;
  }
  return true;
}());

bool resourcesLinked() {
  for (const RawPicture& picture : kRawPictures) {
    if (!QFile::exists(QString::fromLatin1(picture.path))) return false;
  }
  for (const BitmapPicture& picture : kBitmaps) {
    if (!QFile::exists(QString::fromLatin1(picture.path))) return false;
  }
  for (const CursorPicture& cursor : kCursors) {
    if (!QFile::exists(QString::fromLatin1(cursor.path))) return false;
  }
  for (const IconPicture& icon : kIcons) {
    if (!QFile::exists(QString::fromLatin1(icon.path))) return false;
  }
  return true;
}

}  // namespace mixotron::skin
