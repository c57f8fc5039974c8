#include "mixer/surface/panel_fonts.h"

#include "mixer/screen/skin_font.h"
#include "mixer/surface/deck_panel_layout.h"

namespace mixotron {

PanelFonts makePanelFonts() {
  const DeckPanelPlaces& places = kDeckPanelPlaces[0];
  return {makeSkinFont(kFontSmallHeight, kWidestPitchText, places.pitchTextBox.width()),
          makeSkinFont(kFontMediumHeight, kWidestTimeText, places.timeBox.width()),
          makeSkinFont(kFontLargeHeight, kWidestTempoText, places.tempoBox.width())};
}

}  // namespace mixotron
