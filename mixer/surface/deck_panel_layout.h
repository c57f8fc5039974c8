#pragma once

#include "mixer/screen/pixel_rect.h"

namespace mixotron {

// Where the deck panel shows each deck's state, in panel coordinates (screen y
// minus 300). The skin draws an empty box or control at each of these places.
struct DeckPanelPlaces {
  PixelRect timeBox;
  PixelRect tempoBox;
  PixelRect titleBox;
  PixelRect platter;
  PixelRect pitchTextBox;
};

inline constexpr DeckPanelPlaces kDeckPanelPlaces[2] = {
    {{17, 10, 119, 66},
     {174, 9, 282, 49},
     {76, 262, 221, 288},
     {78, 71, 225, 218},
     {200, 60, 236, 73}},
    {{680, 10, 782, 66},
     {519, 9, 627, 49},
     {577, 262, 722, 288},
     {574, 71, 721, 218},
     {572, 60, 608, 73}},
};

// The volume pad between the decks, shared by both.
inline constexpr PixelRect kVolumePadRect{333, 78, 466, 211};

// The platter hand runs from the platter's centre, kPlatterHandLength pixels from
// its left and top edges, to a point given as offsets from those edges.
inline constexpr int kPlatterHandLength = 73;

inline constexpr int kPitchMarkerSize = 16;
inline constexpr int kPadMarkerSize = 11;

// The artist's line at the top of a title box.
inline constexpr int kArtistLineHeight = 13;

}  // namespace mixotron
