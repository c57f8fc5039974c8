// MixerApp: the pointer on the skin. Buttons, platters, tempo locks, pitch arcs,
// the volume pad, scratching on the beat display, the view icons and the window
// buttons; the drop of a browser drag is in mixer_app_drop.cpp.
#include "mixer/app/mixer_app.h"

#include "mixer/app/main_window.h"
#include "mixer/browser/browser.h"
#include "mixer/screen/screen_regions.h"
#include "mixer/surface/pointer_targets.h"

#include <QGuiApplication>

namespace mixotron {

void MixerApp::onMouseDown(bool left, int x, int y) {
  if (y < kPanelTop) {
    if (view == 0 && insideBeatDisplay(x, y)) {
      const int active = activeDeck.load(std::memory_order_relaxed);
      scratchDeck = left ? active : 1 - active;
      scratchLastX = x;
      return;
    }
    if (const int v = hitViewIcon(x, y); v >= 0) {
      commands_->switchView(v);
      return;
    }
    if (const int button = hitWindowButton(x, y); button >= 0) {
      pressButton(button);
      if (mainWindow) {
        if (button == BUTTON_MINIMISE) {
          mainWindow->minimise();
        } else {
          // The quit question follows, as for any close.
          mainWindow->close();
        }
      }
      releaseButton();
    }
    return;
  }
  const int panelY = y - kPanelTop;
  const PanelHit hit = hitPanel(x, panelY);
  switch (hit.kind) {
    case PanelHit::Platter:
      if (const std::optional<float> target = platterSeekPosition(hit.deck, x, panelY)) {
        commands_->seek(hit.deck, *target);
      }
      break;
    case PanelHit::Button:
      pressPanelButton(hit.button);
      break;
    case PanelHit::TempoLock:
      commands_->tempoLock(hit.deck);
      break;
    case PanelHit::PitchArc:
      if (const std::optional<int> pitch = pitchFromArc(hit.deck, x, panelY)) {
        commands_->setPitch(hit.deck, *pitch);
        pitchDragDeck = hit.deck;
      }
      break;
    case PanelHit::VolumePad:
      padDragging = true;
      onMouseMove(x, y);
      break;
    case PanelHit::PitchArcMiss:
    case PanelHit::None:
      break;
  }
}

// A button of the deck panel: pressed look, then its action. The select buttons
// show pressed after the panel was redrawn for the new active deck, and a sync
// whose tempo match fails does nothing at all.
void MixerApp::pressPanelButton(int index) {
  const PanelButton& button = kPanelButtons[index];
  MixerCommands& act = *commands_;
  switch (button.action) {
    case ButtonAction::SelectDeck:
      act.selectDeck(button.deck);
      pressButton(index);
      return;
    case ButtonAction::Sync:
      if (act.sync(button.deck)) pressButton(index);
      return;
    default:
      break;
  }
  pressButton(index);
  switch (button.action) {
    case ButtonAction::SetCuePoint:
      act.setCue(button.deck);
      break;
    case ButtonAction::Cue:
      act.cue(button.deck);
      break;
    case ButtonAction::Pause:
      act.pause(button.deck);
      break;
    case ButtonAction::Play:
      act.play(button.deck);
      break;
    case ButtonAction::JumpBeat:
      act.jumpBeat(button.deck);
      break;
    case ButtonAction::PitchZero:
      act.setPitch(button.deck, MixerCommands::kNormalPitch);
      break;
    default:
      break;
  }
}

void MixerApp::onMouseMove(int x, int y) {
  if (scratchDeck != -1) {
    // A pixel to the left scratches forward.
    commands_->scratch(scratchDeck, scratchLastX - x);
    scratchLastX = x;
    return;
  }
  if (padDragging) {
    const PadLevels levels = padLevelsAt(x, y);
    commands_->setLevels(levels.level0, levels.level1);
    return;
  }
  if (pitchDragDeck >= 0) {
    if (const std::optional<int> pitch = pitchFromArc(pitchDragDeck, x, y - kPanelTop)) {
      commands_->setPitch(pitchDragDeck, *pitch);
    }
    return;
  }
  if (browser && browser->dragCount != 0) {
    showDropCursor(x, y);
    return;
  }
  if (!mainWindow) return;
  const bool scratchArea = view == 0 && insideBeatDisplay(x, y);
  if (scratchArea && cursorScratch) {
    mainWindow->setCursor(*cursorScratch);
  } else {
    mainWindow->setCursor(Qt::ArrowCursor);
  }
}

// Over a place that takes the drop the cursor says so; a deck that plays loud
// enough to be heard refuses it.
void MixerApp::showDropCursor(int x, int y) {
  bool allowed = overFileListDropArea(view, x, y) || overPlaylistDropArea(view, x, y);
  for (int d = 0; d < 2 && !allowed; ++d) {
    allowed = onPlatter(d, x, y) && !(deckPlaying(d) && deckLevel[static_cast<size_t>(d)] > 50);
  }
  const bool one = browser->dragCount == 1;
  const std::optional<QCursor>& cursor =
      allowed ? (one ? cursorDropOne : cursorDropMany) : (one ? cursorNoDropOne : cursorNoDropMany);
  if (cursor && QGuiApplication::overrideCursor()) QGuiApplication::changeOverrideCursor(*cursor);
}

void MixerApp::onMouseUp(int x, int y) {
  padDragging = false;
  pitchDragDeck = -1;
  scratchDeck = -1;
  if (pressedButton >= 0) releaseButton();
  if (browser && browser->dragCount != 0) dropBrowserDrag(x, y);
}

}  // namespace mixotron
