// MixerApp: switching the view of the upper half, loading a track onto a deck, the
// browser's share of start-up and shutdown, and the hooks that the pointer, the
// keyboard, the mixing table and the automatic mix fill in.
#include "mixer/app/mixer_app.h"

#include "mixer/app/dialogs.h"
#include "mixer/app/main_window.h"
#include "mixer/app/window_messages.h"
#include "mixer/browser/browser.h"
#include "mixer/deck/deck.h"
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

void MixerApp::loadTrack(int deckIndex, const TrackEntry& entry) {
  if (deckIndex < 0 || deckIndex > 1) return;
  if (mixTimerActive) {
    timers.kill(TIMER_MIX);
    mixTimerActive = 0;
  }
  if (Deck* d = deck(deckIndex)) d->requestLoad(entry.path);
  const size_t slot = static_cast<size_t>(deckIndex);
  const int historyTimerId = deckIndex == 0 ? TIMER_HISTORY_0 : TIMER_HISTORY_1;
  if (historyTimer[slot]) timers.kill(historyTimerId);
  deckEntries[slot] = cloneTrackEntry(entry);
  // The track counts as played once it stayed this long on the deck.
  if (mainWindow) timers.start(historyTimerId, kHistoryDelayMs, mainWindow);
  historyTimer[slot] = historyTimerId;
  selectDeck(deckIndex);
  if (view == 1) switchView(0);
}

QString MixerApp::fileDialog(const FileDialogRequest& request) {
  if (display) display->pauseRefresh();
  return dialogs_.fileName(request);
}

// ---- the browser ----

void MixerApp::createBrowserControls() { browser->createControls(); }
void MixerApp::destroyBrowserControls() { browser->destroyControls(); }
void MixerApp::browserSetView(int newView) { browser->setView(newView); }
void MixerApp::loadNextFromPlaylist(int deckIndex) { browser->loadNextFromPlaylist(deckIndex); }
void MixerApp::addToHistory(int deckIndex) { browser->addToHistory(deckIndex); }

// ---- later parts of the program ----

void MixerApp::onMouseDown(bool, int, int) {}
void MixerApp::onMouseMove(int, int) {}
void MixerApp::onMouseUp(int, int) {}
bool MixerApp::onKeyDown(int) { return false; }
void MixerApp::onJoystickMove(int, int, int) {}
void MixerApp::onJoystickButton(int) {}
void MixerApp::startMix(int) {}
void MixerApp::mixStep() {}
void MixerApp::mixNow() {}
void MixerApp::captureJoystick() {}
void MixerApp::releaseJoystick() {}

}  // namespace mixotron
