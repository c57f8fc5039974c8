#pragma once

#include "mixer/screen/display.h"
#include "mixer/screen/screen_window.h"

#include <string>

namespace mixotron {

// The windowed back-end: the mixer in an 800x600 window on the desktop, unscaled.
// The desktop's screen mode is left alone, so entering and leaving the screen
// change nothing.
class GdiDisplay : public Display {
 public:
  GdiDisplay(const ScopeSource& source, ScreenWindow& window, std::string& fatalMessage);
  ~GdiDisplay() override;

  void drawScope() override;
  void leaveScreen() override;
  void enterScreen() override;
};

}  // namespace mixotron
