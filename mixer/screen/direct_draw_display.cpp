#include "mixer/screen/direct_draw_display.h"

#include "mixer/screen/full_screen_stage.h"
#include "mixer/screen/screen_failure_messages.h"
#include "mixer/screen/screen_regions.h"

#include <QGuiApplication>
#include <QScreen>

namespace mixotron {

DirectDrawDisplay::DirectDrawDisplay(const ScopeSource& source, ScreenWindow& window,
                                     std::string& fatalMessage)
    : Display(source, window, fatalMessage), window_(window) {
  if (!fatalMessage.empty()) return;
  setUp(fatalMessage);
}

DirectDrawDisplay::~DirectDrawDisplay() {
  stopThread();
  if (stage_) window_.setStage(nullptr);
}

void DirectDrawDisplay::setUp(std::string& fatalMessage) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) {
    fatalMessage = kNoDisplayDriverMessage;
    return;
  }
  const QSize size = screen->size();
  if (size.width() < kScreenWidth || size.height() < kScreenHeight) {
    fatalMessage = kNoScreenModeMessage;
    return;
  }
  stage_ = std::make_unique<FullScreenStage>(window_.widget());
  window_.setStage(stage_.get());
  stage_->takeScreen();
}

void DirectDrawDisplay::drawScope() { renderScope(); }

// Nothing was switched: the minimised stage gives the screen back by itself.
void DirectDrawDisplay::leaveScreen() {}

void DirectDrawDisplay::enterScreen() {
  if (stage_) stage_->takeScreen();
}

}  // namespace mixotron
