#pragma once

#include "mixer/screen/screen_window.h"

#include <QImage>
#include <QWidget>

#include <atomic>

namespace mixotron {

class MixerApp;

// The mixer's one window: 800x600, frameless, titled "Mixotron". Every event it
// receives goes to MixerApp::onMessage first; what that leaves goes to the
// default handling.
class MainWindow : public QWidget, public ScreenWindow {
 public:
  explicit MainWindow(MixerApp& app);

  // ScreenWindow.
  QWidget& widget() override { return *this; }
  void setStage(QWidget* stage) override { stage_ = stage; }
  // Display thread: asks for the beat display to be repainted, once until it is.
  void showScope() override;

  // Shows the window: on the stage when the display back-end gave one, else as
  // an 800x600 window in the middle of the primary screen.
  void showOnScreen();
  void minimise();
  // What the mixer's message boxes belong to: the stage or the window itself.
  QWidget* dialogParent();
  // Whether a key press sent to `receiver` is one of this window's (and not of a
  // message box or a dialog).
  bool receivesKeysOf(const QObject* receiver) const;

  // Start-up: shows `picture` on the window at once. The window keeps showing it
  // until the skin is there to replace it, as a screen keeps what was drawn on it.
  void showStartupPicture(const QImage& picture);
  void forgetStartupPicture() { startupPicture_ = QImage(); }
  const QImage& startupPicture() const { return startupPicture_; }

  // The display thread's request was taken (UI thread): it may ask again.
  void scopeShown() { scopeShowPending_.store(false, std::memory_order_release); }

 protected:
  bool event(QEvent* event) override;

 private:
  // A window the window system never shows (another workspace) must not hold
  // start-up up for long.
  static constexpr int kExposeWaitMs = 2000;
  static constexpr int kExposePollMs = 5;
  void paintAtOnce(QWidget& shown);

  MixerApp& app_;
  QWidget* stage_ = nullptr;
  QImage startupPicture_;
  std::atomic<bool> scopeShowPending_{false};
};

}  // namespace mixotron
