// MixerApp: switching the view of the upper half, the file dialogs, and the
// browser's share of start-up, shutdown and the deck engine's messages.
#include "mixer/app/mixer_app.h"

#include "mixer/app/dialogs.h"
#include "mixer/app/main_window.h"
#include "mixer/browser/browser.h"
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

QString MixerApp::fileDialog(const FileDialogRequest& request) {
  if (display) display->pauseRefresh();
  return dialogs_.fileName(request);
}

// ---- the browser ----

void MixerApp::createBrowserControls() { browser->createControls(); }
void MixerApp::destroyBrowserControls() { browser->destroyControls(); }
void MixerApp::browserSetView(int newView) { browser->setView(newView); }
void MixerApp::loadNextFromPlaylist(int deckIndex) {
  trackEnded(deckIndex);
  browser->loadNextFromPlaylist(deckIndex);
}
void MixerApp::addToHistory(int deckIndex) { browser->addToHistory(deckIndex); }

}  // namespace mixotron
