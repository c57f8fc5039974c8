// MixerApp: switching the view of the upper half, and the hooks that the browser,
// the pointer, the keyboard, the mixing table and the automatic mix fill in.
#include "mixer/app/mixer_app.h"

#include "mixer/app/main_window.h"
#include "mixer/screen/screen_regions.h"

namespace mixotron {

void MixerApp::switchView(int newView) {
  view = newView;
  browserSetView(newView);
  if (mainWindow) {
    mainWindow->update(kViewIconsStrip.left, kViewIconsStrip.top, kViewIconsStrip.width(),
                       kViewIconsStrip.height());
  }
}

// The display's share of the browser's view switch: leaving the beat display
// pauses its refresh and gives its place to the browser's background; showing it
// lets the refresh run while the program is active. The browser's controls come
// with the browser.
void MixerApp::browserSetView(int newView) {
  if (browserView_ == 0 && display) display->pauseRefresh();
  browserView_ = newView;
  if (mainWindow) {
    mainWindow->update(kBeatDisplayRect.left, kBeatDisplayRect.top, kBeatDisplayRect.width(),
                       kBeatDisplayRect.height());
  }
  if (display) {
    const bool running = newView == 0 && appActive;
    display->state.store(running ? DISPLAY_RUNNING : DISPLAY_IDLE, std::memory_order_release);
  }
}

// ---- later parts of the program ----

void MixerApp::onMouseDown(bool, int, int) {}
void MixerApp::onMouseMove(int, int) {}
void MixerApp::onMouseUp(int, int) {}
bool MixerApp::onKeyDown(int) { return false; }
void MixerApp::onJoystickMove(int, int, int) {}
void MixerApp::onJoystickButton(int) {}
void MixerApp::startMix(int) {}
void MixerApp::mixStep() {}
void MixerApp::createBrowserControls() {}
void MixerApp::destroyBrowserControls() {}
void MixerApp::loadNextFromPlaylist(int) {}
void MixerApp::addToHistory(int) {}
void MixerApp::captureJoystick() {}
void MixerApp::releaseJoystick() {}

}  // namespace mixotron
