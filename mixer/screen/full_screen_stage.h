#pragma once

#include <QGraphicsView>

class QGraphicsProxyWidget;
class QGraphicsScene;
class QScreen;

namespace mixotron {

// The whole primary screen, black, with the mixer's 800x600 window in its middle
// enlarged by the largest whole factor the screen holds, so its pixels stay sharp.
// The window (with every control it holds) is drawn and hit-tested through the
// stage: pointer positions reach it in its own 800x600 coordinates.
class FullScreenStage : public QGraphicsView {
 public:
  explicit FullScreenStage(QWidget& window);
  ~FullScreenStage() override;

  // The enlargement for a screen of this size: 1 when it holds 800x600 once only.
  static int scaleFor(QSize screen);

  // Takes the whole primary screen.
  void takeScreen();
  int enlargement() const { return scale_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Closing the stage (the window manager's close) is closing the mixer's window,
  // which may ask first; the stage itself goes with the display back-end.
  void closeEvent(QCloseEvent* event) override;

 private:
  void applyScale();

  QGraphicsScene* scene_;
  QGraphicsProxyWidget* proxy_;
  QWidget& window_;
  int scale_ = 1;
};

}  // namespace mixotron
