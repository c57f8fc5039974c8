#pragma once

#include "mixer/screen/display.h"
#include "mixer/screen/screen_window.h"

#include <memory>
#include <string>

namespace mixotron {

class FullScreenStage;

// The full-screen back-end: the whole primary screen, black, with the mixer's
// picture enlarged in its middle (FullScreenStage).
class DirectDrawDisplay : public Display {
 public:
  DirectDrawDisplay(const ScopeSource& source, ScreenWindow& window, std::string& fatalMessage);
  ~DirectDrawDisplay() override;

  void drawScope() override;
  void leaveScreen() override;
  void enterScreen() override;

  FullScreenStage* stage() const { return stage_.get(); }

 private:
  void setUp(std::string& fatalMessage);

  ScreenWindow& window_;
  std::unique_ptr<FullScreenStage> stage_;
};

}  // namespace mixotron
