#include "mixer/app/keyboard_interceptor.h"

#include "mixer/app/main_window.h"
#include "mixer/app/mixer_app.h"
#include "mixer/app/virtual_key.h"

#include <QKeyEvent>

namespace mixotron {

KeyboardInterceptor::KeyboardInterceptor(MixerApp& app, MainWindow& window)
    : app_(app), window_(window) {}

// A key press reaches the window system's window first and is then handed to the
// focused control; catching it at the window sees it exactly once.
bool KeyboardInterceptor::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !window_.receivesKeysOf(watched)) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  const int virtualKey = virtualKeyOfPress(key->key(), key->modifiers(), key->nativeScanCode());
  return virtualKey != 0 && app_.onKeyDown(virtualKey);
}

}  // namespace mixotron
