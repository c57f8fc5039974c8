#pragma once

#include "mixer/screen/pixel_rect.h"

namespace mixotron {

// Where the moving parts of the deck panel go. Pure arithmetic, in panel
// coordinates; the deck panel drawing places its pictures and lines here.

// The platter hand's end as offsets from the platter's left and top edges: up at
// position 0, once round clockwise over the whole track. A negative position (no
// track) gives the centre, that is no hand.
PixelPoint platterHandEnd(float position);

// Top-left corner of a deck's 16x16 pitch marker for a pitch (4096 = normal speed):
// on an arc of radius 120 beside the platter, near its top at 3686 (-10 %), near its
// bottom at 4506 (+10 %).
PixelPoint pitchMarkerTopLeft(int deck, int pitch);

// Top-left corner of the 11x11 volume pad marker for the decks' levels (0..256):
// both full at the top corner, both silent at the bottom, deck 0 alone at the left,
// deck 1 alone at the right.
PixelPoint padMarkerTopLeft(int level0, int level1);

// Centre of the small ring that shows where the mixing table's faders stand.
PixelPoint mixingTableRingCentre(int level0, int level1);

// The ring's twelve pixels around its centre.
inline constexpr int kRingPixelCount = 12;
inline constexpr PixelPoint kRingOffsets[kRingPixelCount] = {
    {-1, -2}, {0, -2}, {1, -2}, {2, -1}, {2, 0},  {2, 1},
    {1, 2},   {0, 2},  {-1, 2}, {-2, 1}, {-2, 0}, {-2, -1},
};

}  // namespace mixotron
