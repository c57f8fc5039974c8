#pragma once

#include "mixer/screen/pixel_rect.h"
#include "mixer/surface/deck_readout.h"
#include "mixer/surface/panel_fonts.h"

#include <QColor>
#include <QImage>
#include <QPen>

#include <string>

namespace mixotron {

struct TrackEntry;

// Draws the elements of the deck panel into the frame (panel coordinates: frame
// rows 0..299). Every element is first erased by copying its rectangle from the
// panel background of the active deck. Each call returns the rectangle it drew,
// which the caller has repainted on screen.
class DeckPanelPainter {
 public:
  static inline const QColor kTimeColour{255, 255, 0};
  static inline const QColor kTitleColour{0, 255, 0};
  static inline const QColor kArtistColour{0, 128, 0};
  static inline const QColor kPitchTextColour{0, 0, 0};
  static inline const QColor kRingColour{64, 64, 192};

  DeckPanelPainter(QImage& frame, const QImage& background, const PanelFonts& fonts);

  void copyBackground();
  PixelRect erase(const PixelRect& rect);

  // The time box: a notice's text, centred, or the time lines.
  PixelRect drawTimeBox(int deck, int notice, const DeckReadout& readout);
  // The tempo box.
  PixelRect drawTempoBox(int deck, const DeckReadout& readout);
  // The title box: the artist in dark green over the title, or the title alone
  // over both lines. Erased only, without an entry or when it has no names.
  PixelRect drawTitle(int deck, const TrackEntry* entry);
  // The platter with its hand to `handEnd` (offsets from the platter's corner).
  PixelRect drawPlatter(int deck, PixelPoint handEnd, const QPen& pen);
  // A marker through its mask: the mask cuts the marker's shape out (AND), the
  // marker fills it (OR).
  PixelRect drawMarker(PixelPoint topLeft, const QImage& marker, const QImage& mask);
  // The pitch percentage over the arc.
  PixelRect drawPitchText(int deck, int pitch);
  // The mixing table's ring of single pixels around `centre`.
  void drawRing(PixelPoint centre);
  // The recording line (see recordingLine), centred between the decks under the
  // badge, in red; erased only when empty.
  static constexpr PixelRect kRecordingBox{300, 63, 500, 76};
  static inline const QColor kRecordingColour{255, 64, 48};
  PixelRect drawRecording(const std::string& line);
  // "KEY" beside the pitch percentage while the deck's key lock is on (yellow, as
  // the tempos), on the background above the platter; erased only when off.
  static constexpr PixelRect kKeyLockBoxes[2] = {{162, 58, 198, 70}, {610, 58, 646, 70}};
  PixelRect drawKeyLock(int deck, bool on);

 private:
  QImage& frame_;
  const QImage& background_;
  const PanelFonts& fonts_;
};

}  // namespace mixotron
