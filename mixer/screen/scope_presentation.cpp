#include "mixer/screen/scope_presentation.h"

#include "mixer/screen/display.h"
#include "mixer/screen/screen_regions.h"

#include <QImage>

namespace mixotron {

namespace {

QImage::Format formatOf(ScopePixelLayout layout) {
  return layout == ScopePixelLayout::Rgb565 ? QImage::Format_RGB16 : QImage::Format_RGB555;
}

}  // namespace

void presentScope(QPainter& painter, Display& display) {
  // The picture is not copied: it stays the newest until the next call.
  const QImage picture(reinterpret_cast<const uchar*>(display.newestPicture()), kScopeColumns,
                       kScopeRows, kScopeRowWords * 2, formatOf(display.pixelLayout()));
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPoint(kBeatDisplayRect.left, kBeatDisplayRect.top), picture);
  painter.restore();
}

}  // namespace mixotron
