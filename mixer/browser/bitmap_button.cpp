#include "mixer/browser/bitmap_button.h"

#include <QPainter>
#include <QPalette>

namespace mixotron {

BitmapButton::BitmapButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::NoFocus);
}

void BitmapButton::setBitmap(const QPixmap& bitmap) {
  bitmap_ = bitmap;
  update();
}

QSize BitmapButton::sizeHint() const { return bitmap_.size() + QSize(4, 4); }

// The classic two-pixel bevel: light and white on the top and left, dark grey and
// black on the bottom and right; swapped while held down, with the picture moved
// one pixel down and right.
void BitmapButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  const QRect r = rect();
  p.fillRect(r, pal.color(QPalette::Button));
  const bool down = isDown() || isChecked();
  const QColor outerTopLeft = down ? pal.color(QPalette::Shadow) : pal.color(QPalette::Light);
  const QColor outerBottomRight = down ? pal.color(QPalette::Light) : pal.color(QPalette::Shadow);
  const QColor innerTopLeft = down ? pal.color(QPalette::Dark) : pal.color(QPalette::Midlight);
  const QColor innerBottomRight = down ? pal.color(QPalette::Midlight) : pal.color(QPalette::Dark);
  auto bevel = [&p](const QRect& box, const QColor& topLeft, const QColor& bottomRight) {
    p.setPen(topLeft);
    p.drawLine(box.topLeft(), box.topRight());
    p.drawLine(box.topLeft(), box.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(box.bottomLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomRight());
  };
  bevel(r, outerTopLeft, outerBottomRight);
  bevel(r.adjusted(1, 1, -1, -1), innerTopLeft, innerBottomRight);
  if (bitmap_.isNull()) return;
  const QRect inside = r.adjusted(2, 2, -2, -2);
  QRect place(QPoint(0, 0), bitmap_.size() / bitmap_.devicePixelRatio());
  place.moveCenter(inside.center());
  if (down) place.translate(1, 1);
  p.setClipRect(inside);
  p.drawPixmap(place, bitmap_);
}

}  // namespace mixotron
