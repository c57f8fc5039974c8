#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace mixotron {

// A push button that shows one picture in the middle of a raised bevel, sunk while
// it is held down: the small picture buttons of the browser panel.
class BitmapButton : public QAbstractButton {
 public:
  explicit BitmapButton(QWidget* parent);

  void setBitmap(const QPixmap& bitmap);
  const QPixmap& bitmap() const { return bitmap_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap bitmap_;
};

}  // namespace mixotron
