#include "mixer/screen/full_screen_stage.h"

#include "mixer/screen/screen_regions.h"

#include <QCloseEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>

namespace mixotron {

FullScreenStage::FullScreenStage(QWidget& window)
    : scene_(new QGraphicsScene(this)), proxy_(nullptr), window_(window) {
  setWindowTitle(window.windowTitle());
  setWindowIcon(window.windowIcon());
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setBackgroundBrush(Qt::black);
  setAlignment(Qt::AlignCenter);
  // Whole-factor enlargement without smoothing: every skin pixel becomes a sharp
  // square block.
  setRenderHint(QPainter::SmoothPixmapTransform, false);
  setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
  scene_->setSceneRect(0, 0, kScreenWidth, kScreenHeight);
  proxy_ = scene_->addWidget(&window);
  setScene(scene_);
}

FullScreenStage::~FullScreenStage() {
  // The window belongs to the application, not to the stage's scene.
  if (proxy_) proxy_->setWidget(nullptr);
}

int FullScreenStage::scaleFor(QSize screen) {
  return std::max(1, std::min(screen.width() / kScreenWidth, screen.height() / kScreenHeight));
}

void FullScreenStage::takeScreen() {
  if (QScreen* primary = QGuiApplication::primaryScreen()) {
    setScreen(primary);
    setGeometry(primary->geometry());
  }
  showFullScreen();
  window_.setFocus();
}

void FullScreenStage::closeEvent(QCloseEvent* event) {
  event->ignore();
  // Later, not from inside this handler: a confirmed close destroys the stage.
  QWidget* window = &window_;
  QMetaObject::invokeMethod(
      window, [window] { window->close(); }, Qt::QueuedConnection);
}

void FullScreenStage::resizeEvent(QResizeEvent* event) {
  QGraphicsView::resizeEvent(event);
  applyScale();
}

void FullScreenStage::applyScale() {
  scale_ = scaleFor(viewport()->size());
  resetTransform();
  QGraphicsView::scale(scale_, scale_);
  centerOn(kScreenWidth / 2.0, kScreenHeight / 2.0);
}

}  // namespace mixotron
