#pragma once

#include <QObject>

namespace mixotron {

class MainWindow;
class MixerApp;

// Sees every key press meant for the main window before any of its controls gets
// it, and offers it to MixerApp::onKeyDown; a key that is taken there goes no
// further. Keys of message boxes and dialogs are left alone, and so are keys pressed
// with Alt (virtualKeyOfPress).
class KeyboardInterceptor : public QObject {
 public:
  KeyboardInterceptor(MixerApp& app, MainWindow& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MixerApp& app_;
  MainWindow& window_;
};

}  // namespace mixotron
