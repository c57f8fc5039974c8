#include "mixer/screen/gdi_display.h"

namespace mixotron {

GdiDisplay::GdiDisplay(const ScopeSource& source, ScreenWindow& window, std::string& fatalMessage)
    : Display(source, window, fatalMessage) {
  enterScreen();
}

GdiDisplay::~GdiDisplay() { stopThread(); }

void GdiDisplay::drawScope() { renderScope(); }

// A Linux desktop keeps its own mode; the window simply sits on it.
void GdiDisplay::leaveScreen() {}
void GdiDisplay::enterScreen() {}

}  // namespace mixotron
