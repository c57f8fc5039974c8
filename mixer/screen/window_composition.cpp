#include "mixer/screen/window_composition.h"

#include "mixer/screen/screen_regions.h"

#include <QRegion>

#include <algorithm>

namespace mixotron {

namespace {

QRect toQRect(const PixelRect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

void copySame(QPainter& painter, const QImage& source, const QRect& rect) {
  painter.drawImage(rect.topLeft(), source, rect);
}

void composeUpperHalf(QPainter& painter, int left, int top, int right, int bottom,
                      const WindowSources& sources) {
  const QRect area(left, top, right - left, bottom - top);
  QRegion clip(area);
  if (bottom >= kBeatDisplayRect.top) clip -= toQRect(kBeatDisplayRect);
  painter.setClipRegion(clip);
  copySame(painter, sources.top, area);
  if (top < kToolbarHeight && sources.view >= 0 && sources.view < kViewCount) {
    copySame(painter, sources.topPressed, toQRect(kViewIconRects[sources.view]));
  }
}

}  // namespace

void composeWindow(QPainter& painter, const QRect& update, const WindowSources& sources) {
  const int left = update.left();
  const int right = update.left() + update.width();
  int top = update.top();
  const int bottom = update.top() + update.height();
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  if (bottom != 0 && top < kPanelTop) {
    composeUpperHalf(painter, left, top, right, std::min(bottom, kPanelTop), sources);
    top = kPanelTop;
  }
  painter.setClipping(false);
  if (bottom > kPanelTop) {
    painter.drawImage(QPoint(left, top), sources.frame,
                      QRect(left, top - kPanelTop, right - left, bottom - top));
  }
  painter.restore();
}

}  // namespace mixotron
