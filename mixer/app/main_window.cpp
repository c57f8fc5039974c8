#include "mixer/app/main_window.h"

#include "mixer/app/mixer_app.h"
#include "mixer/app/window_messages.h"
#include "mixer/screen/screen_regions.h"
#include "mixer/screen/skin_resources.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace mixotron {

namespace {

QIcon programIcon() {
  QIcon icon;
  for (const skin::IconPicture& picture : skin::kIcons) {
    icon.addFile(QString::fromLatin1(picture.path), QSize(picture.size, picture.size));
  }
  return icon;
}

}  // namespace

MainWindow::MainWindow(MixerApp& app) : QWidget(nullptr), app_(app) {
  setWindowTitle(QStringLiteral("Mixotron"));
  setWindowIcon(programIcon());
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setFixedSize(kScreenWidth, kScreenHeight);
  // The window paints every pixel itself, from its three sources; Qt must not
  // clear it first, or the beat display would flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  // Pointer moves arrive without a button held (drop cursor, scratch cursor).
  setMouseTracking(true);
  setCursor(Qt::ArrowCursor);
  setFocusPolicy(Qt::StrongFocus);
  // The program as a whole gaining or losing the activation.
  connect(
      qGuiApp, &QGuiApplication::applicationStateChanged, this,
      [this](Qt::ApplicationState state) { app_.onActivateApp(state == Qt::ApplicationActive); });
}

void MainWindow::showScope() {
  if (scopeShowPending_.exchange(true, std::memory_order_acq_rel)) return;
  QCoreApplication::postEvent(this, new QEvent(kScopeReadyEvent));
}

void MainWindow::showOnScreen() {
  if (stage_) {
    stage_->showFullScreen();
    return;
  }
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // The desktop keeps its own mode; the mixer sits in its middle.
    QRect placed(QPoint(0, 0), size());
    placed.moveCenter(screen->availableGeometry().center());
    move(placed.topLeft().x() < 0 ? 0 : placed.topLeft().x(),
         placed.topLeft().y() < 0 ? 0 : placed.topLeft().y());
  }
  show();
  raise();
  activateWindow();
}

void MainWindow::minimise() { (stage_ ? stage_ : this)->showMinimized(); }

QWidget* MainWindow::dialogParent() { return stage_ ? stage_ : this; }

bool MainWindow::receivesKeysOf(const QObject* receiver) const {
  const QWidget* top = stage_ ? stage_ : this;
  return receiver && receiver == top->windowHandle();
}

void MainWindow::showStartupPicture(const QImage& picture) {
  startupPicture_ = picture;
  if (!isVisible() && !stage_) showOnScreen();
  paintAtOnce(stage_ ? *stage_ : *this);
}

// Start-up goes on without the event loop, and painting reaches the screen only
// once the window system has put the window there and been handed the picture:
// both are waited for here. Only the window system is listened to meanwhile: no
// input, and no close, which would take start-up apart under itself (the window is
// not even on the screen yet).
void MainWindow::paintAtOnce(QWidget& shown) {
  class CloseBlocker : public QObject {
   public:
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() != QEvent::Close) return false;
      event->ignore();
      return true;
    }
  } closeBlocker;
  installEventFilter(&closeBlocker);
  QWindow* window = shown.windowHandle();
  if (window && !window->isExposed()) {
    QEventLoop loop;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (window->isExposed() || waited.hasExpired(kExposeWaitMs)) loop.quit();
    });
    poll.start(kExposePollMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  shown.repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  removeEventFilter(&closeBlocker);
}

bool MainWindow::event(QEvent* event) {
  if (app_.onMessage(event)) return true;
  return QWidget::event(event);
}

}  // namespace mixotron
