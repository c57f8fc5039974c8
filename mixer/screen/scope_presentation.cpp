#include "mixer/screen/scope_presentation.h"

#include "mixer/screen/display.h"
#include "mixer/screen/screen_regions.h"

#include <QImage>

namespace mixotron {

void presentScope(QPainter& painter, Display& display) {
  // The picture is not copied: it stays the newest until the next call. Both
  // back-ends read the colour words as a 5-6-5 screen shows them, so the window
  // shows the same yellow, red and green as the full screen.
  const QImage picture(reinterpret_cast<const uchar*>(display.newestPicture()), kScopeColumns,
                       kScopeRows, kScopeRowWords * 2, QImage::Format_RGB16);
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPoint(kBeatDisplayRect.left, kBeatDisplayRect.top), picture);
  painter.restore();
}

}  // namespace mixotron
