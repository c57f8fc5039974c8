#pragma once

#include "mixer/screen/display.h"

class QWidget;

namespace mixotron {

// The main window as the display back-ends see it. The full-screen back-end puts
// the window on a stage of its own; the window is then shown, minimised and gives
// its dialogs an owner through that stage.
class ScreenWindow : public ScopeScreen {
 public:
  virtual QWidget& widget() = 0;
  virtual void setStage(QWidget* stage) = 0;
};

}  // namespace mixotron
