#pragma once

#include <QEvent>

namespace mixotron {

// A window message posted to the main window: its type is the message, `wParam`
// its first argument (a deck index, or the joystick's buttons), `x` and `y` the two
// halves of its second (the joystick's position).
class WindowMessageEvent : public QEvent {
 public:
  WindowMessageEvent(QEvent::Type type, int wParam, int x = 0, int y = 0)
      : QEvent(type), wParam(wParam), x(x), y(y) {}

  const int wParam;
  const int x;
  const int y;
};

}  // namespace mixotron
