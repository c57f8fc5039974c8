// MixerApp: the event loop, the dispatch of the main window's events, activation,
// the quit confirmation, the timers and the composition of the window.
#include "mixer/app/mixer_app.h"

#include "mixer/app/dialogs.h"
#include "mixer/app/keyboard_interceptor.h"
#include "mixer/app/main_window.h"
#include "mixer/app/window_message_event.h"
#include "mixer/app/window_messages.h"
#include "mixer/screen/button_face_recolour.h"
#include "mixer/screen/scope_presentation.h"
#include "mixer/screen/screen_regions.h"
#include "mixer/screen/window_composition.h"
#include "mixer/surface/keyboard_focus_keeper.h"
#include "mixer/surface/pointer_targets.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimerEvent>

#include <cmath>

namespace mixotron {

namespace {

constexpr const char* kQuitQuestion =
    "The music is still running. Are you sure you want to quit the program ?";

QRect toQRect(const PixelRect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

}  // namespace

void MixerApp::runMessageLoop() {
  quitRequested = false;
  KeyboardInterceptor keyboard(*this, *mainWindow);
  QCoreApplication::instance()->installEventFilter(&keyboard);
  while (!quitRequested) {
    // Here and nowhere deeper: shutdown takes apart what an open dialog and the
    // code waiting for its answer still use.
    if (terminationRequested) {
      onWindowDestroyed();
      break;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  QCoreApplication::instance()->removeEventFilter(&keyboard);
}

bool MixerApp::onMessage(QEvent* event) {
  switch (event->type()) {
    case QEvent::Paint:
      paintWindow(static_cast<QPaintEvent*>(event)->rect());
      return true;
    case QEvent::Close:
      if (!confirmClose()) {
        event->ignore();
        return true;
      }
      event->accept();
      onWindowDestroyed();
      return true;
    case QEvent::Timer:
      if (const int id = timers.idOf(static_cast<QTimerEvent*>(event)->timerId())) {
        onTimer(id);
        return true;
      }
      return false;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
      dispatchMouse(event);
      return true;
    default:
      break;
  }
  if (event->type() == kScopeReadyEvent) {
    // Qt merges the repaints; the display thread may ask again from now on.
    mainWindow->scopeShown();
    mainWindow->update(toQRect(kBeatDisplayRect));
    return true;
  }
  if (event->type() == kMixPointEvent || event->type() == kTrackEndEvent ||
      event->type() == kJoystickMoveEvent || event->type() == kJoystickButtonEvent) {
    dispatchPosted(event);
    return true;
  }
  return false;
}

void MixerApp::onWindowDestroyed() {
  if (quitRequested) return;
  if (mainWindow) mainWindow->hide();
  onDestroy();
  quitRequested = true;
}

void MixerApp::requestTermination() {
  terminationRequested = true;
  // The loop may be asleep waiting for an event.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    dispatcher->wakeUp();
  }
}

void MixerApp::dispatchMouse(QEvent* event) {
  const auto* mouse = static_cast<QMouseEvent*>(event);
  // The pixel under the pointer: on the enlarged stage a position falls inside a
  // block of screen pixels, which belongs to the mixer pixel at its top-left.
  // Taken as unsigned 16-bit values, as window coordinates always were.
  const int x = static_cast<int>(std::floor(mouse->position().x())) & 0xFFFF;
  const int y = static_cast<int>(std::floor(mouse->position().y())) & 0xFFFF;
  switch (event->type()) {
    case QEvent::MouseMove:
      onMouseMove(x, y);
      break;
    // The window asks for no double clicks: a second press is a press.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton) {
        onMouseDown(mouse->button() == Qt::LeftButton, x, y);
      }
      break;
    default:
      if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton) {
        onMouseUp(x, y);
      }
      break;
  }
}

void MixerApp::deliverDeckMessages() {
  deckMessages_.take([this](int message, int deckIndex) {
    WindowMessageEvent event(static_cast<QEvent::Type>(message), deckIndex);
    dispatchPosted(&event);
  });
}

void MixerApp::dispatchPosted(QEvent* event) {
  const auto* message = static_cast<WindowMessageEvent*>(event);
  if (event->type() == kMixPointEvent) {
    startMix(message->wParam);
  } else if (event->type() == kTrackEndEvent) {
    if (mayRefillAfterEnd(message->wParam)) loadNextFromPlaylist(message->wParam);
  } else if (event->type() == kJoystickMoveEvent) {
    onJoystickMove(message->wParam, message->x, message->y);
  } else {
    onJoystickButton(message->wParam);
  }
}

void MixerApp::onTimer(int timerId) {
  switch (timerId) {
    case TIMER_MIX:
      mixStep();
      break;
    case TIMER_HISTORY_0:
    case TIMER_HISTORY_1: {
      const int d = timerId - TIMER_HISTORY_0;
      addToHistory(d);
      timers.kill(timerId);
      historyTimer[static_cast<size_t>(d)] = 0;
      break;
    }
    case TIMER_PANELS:
      refreshDecks();
      break;
    default:
      break;
  }
}

void MixerApp::onActivateApp(bool active) {
  appActive = active;
  if (!display) return;
  if (!active) {
    display->pauseRefresh();
    display->leaveScreen();
    // Minimised once this event is over, as a posted system command would be.
    MainWindow* window = mainWindow;
    if (window)
      QMetaObject::invokeMethod(
          window, [window] { window->minimise(); }, Qt::QueuedConnection);
    return;
  }
  display->state.store(view == 0 ? DISPLAY_RUNNING : DISPLAY_IDLE, std::memory_order_release);
  display->enterScreen();
}

bool MixerApp::confirmClose() {
  if (!deckPlaying(0) && !deckPlaying(1)) return true;
  if (display) display->pauseRefresh();
  MessageBoxRequest question;
  question.owner = mainWindow ? mainWindow->dialogParent() : nullptr;
  question.title = QStringLiteral("Mixotron");
  question.text = QString::fromLatin1(kQuitQuestion);
  question.icon = QMessageBox::Critical;
  question.buttons = QMessageBox::Yes | QMessageBox::No;
  question.defaultButton = QMessageBox::No;
  KeyboardFocusKeeper focus(searchTyping);
  if (dialogs_.messageBox(question) == QMessageBox::Yes) return true;
  // Back to the view that was shown, which restarts the beat display in view 0;
  // the keys stay where they were.
  switchView(view);
  focus.restore();
  return false;
}

void MixerApp::paintWindow(const QRect& update) {
  QPainter painter(mainWindow);
  if (!skinLoaded()) {
    const QImage& startup = mainWindow->startupPicture();
    if (!startup.isNull()) painter.drawImage(QPoint(0, 0), startup);
    return;
  }
  onEraseBackground(painter);
  onPaint(painter, update);
  if (display && view == 0) {
    presentScope(painter, *display);
  }
}

bool MixerApp::onEraseBackground(QPainter& painter) {
  if (!display) return false;
  if (view > 0) painter.fillRect(toQRect(kBeatDisplayRect), buttonFaceColour());
  return true;
}

bool MixerApp::skinLoaded() const { return frame && topImage && topPressedImage; }

void MixerApp::onPaint(QPainter& painter, const QRect& update) {
  if (!skinLoaded()) return;
  composeWindow(painter, update,
                {topImage->picture, topPressedImage->picture, frame->picture, view});
  // A window button held down shows its pressed look from the pressed strip.
  if (pressedButton == BUTTON_MINIMISE || pressedButton == BUTTON_CLOSE) {
    const PixelRect look = kPanelButtons[pressedButton].pressedLook.movedBy(0, kPanelTop);
    const QRect place = toQRect(look);
    painter.drawImage(place.topLeft(), topPressedImage->picture, place);
  }
}

}  // namespace mixotron
