// MixerApp: the deck operations that the pointer, the keyboard, the mixing table,
// the browser and the automatic mix share, and the pressed look of the buttons.
#include "mixer/app/mixer_app.h"

#include "mixer/app/main_window.h"
#include "mixer/app/window_messages.h"
#include "mixer/browser/browser.h"
#include "mixer/deck/deck.h"
#include "mixer/screen/screen_regions.h"
#include "mixer/screen/skin_resources.h"
#include "mixer/surface/pointer_targets.h"

#include <QPainter>
#include <QPushButton>

namespace mixotron {

void MixerApp::loadTrack(int deckIndex, const TrackEntry& entry, PlaylistFeed::Source source) {
  if (deckIndex < 0 || deckIndex > 1) return;
  stopMix();
  if (Deck* d = deck(deckIndex)) d->requestLoad(entry.path);
  playlistFeed_.loaded(deckIndex, source);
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

// The deck operations the browser and the automatic mix share with the inputs
// run through the command layer, like every input's.
void MixerApp::setDeckPitch(int deckIndex, int pitch) { commands_->setPitch(deckIndex, pitch); }

bool MixerApp::matchTempo(int deckIndex) { return commands_->matchTempo(deckIndex); }

void MixerApp::alignBeats(int deckIndex) { commands_->alignBeats(deckIndex); }

void MixerApp::fineAlignBeats(int deckIndex) { commands_->fineAlignBeats(deckIndex); }

void MixerApp::jumpBeat(int deckIndex) { commands_->jumpBeat(deckIndex); }

// However the mix stops (the pad, the mixing table, a load, "Mix Now !", its own
// end), the button that shows it running comes up with it.
void MixerApp::stopMix() {
  if (!mixTimerActive) return;
  timers.kill(TIMER_MIX);
  mixTimerActive = 0;
  if (browser && browser->mixNowButton) browser->mixNowButton->setDown(false);
}

// Panel buttons take their pressed look from the pressed picture of the active
// side into the frame; the window buttons show theirs in the toolbar strip, which
// the paint takes from the pressed strip while `pressedButton` names them.
void MixerApp::pressButton(int index) {
  if (index < 0 || index >= kPanelButtonCount) return;
  if (pressedButton >= 0) releaseButton();
  pressedButton = index;
  const PixelRect look = kPanelButtons[index].pressedLook;
  if (look.top < 1) {
    if (mainWindow) mainWindow->repaint(look.left, look.top + kPanelTop, look.width(), look.height());
    return;
  }
  const SkinImage* pressed = pressedImage[static_cast<size_t>(activeDeck.load())].get();
  if (!frame || !pressed) return;
  {
    QPainter painter(&frame->picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(look.left, look.top), pressed->picture,
                      QRect(look.left - skin::PRESSED_FIRST_COLUMN, look.top, look.width(), look.height()));
  }
  invalidatePanel(look);
}

void MixerApp::releaseButton() {
  if (pressedButton < 0) return;
  const PixelRect look = kPanelButtons[pressedButton].pressedLook;
  pressedButton = -1;
  if (look.top > 0) {
    const SkinImage* normal = panelImage[static_cast<size_t>(activeDeck.load())].get();
    if (frame && normal) {
      QPainter painter(&frame->picture);
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.drawImage(QPoint(look.left, look.top), normal->picture,
                        QRect(look.left, look.top, look.width(), look.height()));
    }
  }
  invalidatePanel(look);
}

}  // namespace mixotron
