#pragma once

#include <QImage>

// Every picture of the mixer's skin, drawn from code. Each function returns a
// 32-bit picture; the generator turns them into the mixer's formats.

namespace mixotron::skinart {

// The deck panel, 800x300: the active deck's side in the green scheme, the other
// side in the red one. With `pressed`, every button is drawn in its pressed look.
QImage drawDeckPanel(int activeDeck, bool pressed);

// The upper half, 800x300: toolbar strip (rows 0..49) with the view icons, logo and
// window buttons, and the dark area below. With `pressed`, every icon and button
// shows its pressed look.
QImage drawUpperHalf(bool pressed);

// The start-up picture, 800x600.
QImage drawStartupPicture();

// The pitch marker (16x16) and pad marker (11x11) with their masks: a marker is
// black outside its shape, its mask white there and black under the shape.
QImage drawPitchMarker();
QImage drawPitchMarkerMask();
QImage drawPadMarker();
QImage drawPadMarkerMask();

// The five drag cursors (32x32, black, white and see-through only) by resource id.
QImage drawCursor(int id);

// The program icon at a size in pixels.
QImage drawProgramIcon(int size);

}  // namespace mixotron::skinart
