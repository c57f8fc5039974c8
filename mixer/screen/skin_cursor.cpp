#include "mixer/screen/skin_cursor.h"

#include "mixer/screen/skin_resources.h"

#include <QPixmap>
#include <QString>

namespace mixotron {

std::optional<QCursor> loadSkinCursor(int id) {
  const skin::CursorPicture* cursor = skin::findCursor(id);
  if (!cursor) return std::nullopt;
  const QPixmap picture(QString::fromLatin1(cursor->path));
  if (picture.isNull()) return std::nullopt;
  return QCursor(picture, cursor->hotX, cursor->hotY);
}

}  // namespace mixotron
