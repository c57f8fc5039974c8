// MixerApp: drawing the deck panel into the frame and having it shown.
#include "mixer/app/mixer_app.h"

#include "mixer/app/main_window.h"
#include "mixer/deck/deck.h"
#include "mixer/output/audio_engine.h"
#include "mixer/screen/screen_regions.h"
#include "mixer/surface/deck_panel_layout.h"
#include "mixer/surface/deck_panel_painter.h"
#include "mixer/surface/panel_geometry.h"
#include "mixer/surface/panel_texts.h"

namespace mixotron {

namespace {

// The painter for the current active deck's background; valid while the skin is.
struct PanelDrawing {
  // Built only after panelReady has passed. The painter draws onto the frame's picture and takes
  // the active deck's panel picture as its background.
  PanelFonts fonts;
  DeckPanelPainter painter;

  explicit PanelDrawing(MixerApp& app)
      : fonts{*app.fontSmall, *app.fontMedium, *app.fontLarge},
        painter(app.frame->picture,
                app.panelImage[static_cast<size_t>(app.activeDeck.load())]->picture, fonts) {}
};

// Drawing is skipped until the frame, both panel pictures and the medium font exist, as they do
// once the skin is loaded.
bool panelReady(const MixerApp& app) {
  return app.frame && app.panelImage[0] && app.panelImage[1] && app.fontMedium;
}

// A deck that does not exist reads as a default DeckReadout, so the panel can still be drawn
// before the engine is there.
DeckReadout readoutOf(const MixerApp& app, int deck) {
  const Deck* d = app.deck(deck);
  return d ? readDeck(*d) : DeckReadout{};
}

}  // namespace

// Painter rectangles are in panel coordinates and are shifted down by kPanelTop, so a rectangle
// with top 10 is repainted at window row kPanelTop + 10.
void MixerApp::invalidatePanel(const PixelRect& rect) {
  if (mainWindow) {
    mainWindow->update(rect.left, rect.top + kPanelTop, rect.width(), rect.height());
  }
}

void MixerApp::selectDeck(int newActive) {
  // Only the active deck is heard on the cue, at cueLevel, and the other deck's cue is muted. This
  // happens even when the skin is not ready.
  activeDeck.store(newActive, std::memory_order_relaxed);
  if (Deck* other = deck(1 - newActive)) other->setCueVolume(0);
  if (Deck* active = deck(newActive)) active->setCueVolume(cueLevel);
  if (!panelReady(*this)) return;
  // The whole panel is given the new active deck's background, so every element below is drawn
  // again on top of it.
  PanelDrawing(*this).painter.copyBackground();
  // Resetting the remembered hand ends lets drawPlatter draw again whenever a hand differs from
  // {73, 73}.
  platterHand = {PixelPoint{73, 73}, PixelPoint{73, 73}};
  drawPlatter(0);
  drawPlatter(1);
  // An x of 0 means no marker is on screen. drawPitch then skips erasing, since the background
  // copy already covered the old marker.
  pitchMarkPos[0].x = 0;
  pitchMarkPos[1].x = 0;
  refreshPitch(0);
  refreshPitch(1);
  drawVolumePad();
  drawTimes(0);
  drawTimes(1);
  drawTitle(0);
  drawTitle(1);
  invalidatePanel({0, 0, kScreenWidth, kPanelHeight});
}

void MixerApp::refreshDecks() {
  // Skipped while the program is not the active one.
  if (!appActive || !panelReady(*this)) return;
  for (int d = 0; d < 2; ++d) {
    drawPlatter(d);
    drawTimes(d);
  }
  if (audioEngine) {
    SetRecorder& recorder = audioEngine->recorder();
    invalidatePanel(PanelDrawing(*this).painter.drawRecording(recordingLine(
        recorder.recording(), recorder.elapsedSeconds(), recorder.panelNote())));
  }
  // The engine thread raises this flag through setPitchChanged, and drawPitch lowers it.
  if (pitchChanged.load(std::memory_order_relaxed)) {
    refreshPitch(0);
    refreshPitch(1);
  }
}

void MixerApp::drawTimes(int d) {
  if (!panelReady(*this)) return;
  const DeckReadout readout = readoutOf(*this, d);
  PanelDrawing drawing(*this);
  const int notice = deckNotice[static_cast<size_t>(d)].load(std::memory_order_relaxed);
  invalidatePanel(drawing.painter.drawTimeBox(d, notice, readout));
  invalidatePanel(drawing.painter.drawTempoBox(d, readout));
  invalidatePanel(drawing.painter.drawKeyLock(d, readout.keyLock));
}

void MixerApp::drawTitle(int d) {
  if (!panelReady(*this)) return;
  invalidatePanel(
      PanelDrawing(*this).painter.drawTitle(d, deckEntries[static_cast<size_t>(d)].get()));
}

void MixerApp::drawPlatter(int d) {
  if (!panelReady(*this)) return;
  const PixelPoint hand = platterHandEnd(readoutOf(*this, d).position);
  PixelPoint& lastDrawn = platterHand[static_cast<size_t>(d)];
  // An unchanged hand is not drawn again, which keeps the periodic refresh cheap.
  if (hand == lastDrawn) return;
  invalidatePanel(PanelDrawing(*this).painter.drawPlatter(d, hand, frame->pen));
  lastDrawn = hand;
}

void MixerApp::drawPitch(int d, int pitch) {
  // The flag is lowered even when drawing is skipped.
  pitchChanged.store(false, std::memory_order_relaxed);
  if (!panelReady(*this) || !pitchMarker || !pitchMarkerMask) return;
  PanelDrawing drawing(*this);
  PixelPoint& marked = pitchMarkPos[static_cast<size_t>(d)];
  if (marked.x != 0) {
    invalidatePanel(drawing.painter.erase(
        {marked.x, marked.y, marked.x + kPitchMarkerSize, marked.y + kPitchMarkerSize}));
  }
  marked = pitchMarkerTopLeft(d, pitch);
  invalidatePanel(
      drawing.painter.drawMarker(marked, pitchMarker->picture, pitchMarkerMask->picture));
  invalidatePanel(drawing.painter.drawPitchText(d, pitch));
}

void MixerApp::refreshPitch(int d) {
  const Deck* current = deck(d);
  // A missing deck shows the normal speed, kPitchUnit.
  drawPitch(d, current ? current->pitch.load(std::memory_order_relaxed) : Deck::kPitchUnit);
}

void MixerApp::drawVolumePad() {
  if (!panelReady(*this) || !padMarker || !padMarkerMask) return;
  PanelDrawing drawing(*this);
  // The pad is cleared and drawn again whole, so one repaint of kVolumePadRect covers the marker
  // and the ring.
  drawing.painter.erase(kVolumePadRect);
  drawing.painter.drawMarker(padMarkerTopLeft(deckLevel[0], deckLevel[1]), padMarker->picture,
                             padMarkerMask->picture);
  if (joystickCaptured) drawing.painter.drawRing(mixingTableRingCentre(joyLevel[0], joyLevel[1]));
  invalidatePanel(kVolumePadRect);
}

}  // namespace mixotron
