#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>

class QPainter;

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
// The same on a grid of 64 units; below 32 pixels the grooves are left out
// (`detailed` false), as they would only blur. The desktop icons use it too.
void paintProgramIcon(QPainter& painter, bool detailed);

// The picture of view 0..5 as its toolbar key shows it, about 34x20 pixels around
// `centre`; `lit` gives the selected view's colours.
void paintViewGlyph(QPainter& painter, int view, QPointF centre, bool lit);

// A button picture of the browser by bitmap id (skin::kButtonBitmaps): the drawing
// on a flat key colour that fills the edge and the bottom-left pixel and that no
// pixel of the drawing has, so the mixer can swap it for the button face.
QImage drawButtonBitmap(int id);
// The key colour of the button pictures.
QColor buttonKeyColour();

// One track icon (0 known, 1 new, 2 played, 3 playlist file), 16x16 on transparent.
QImage drawTrackIcon(int index);
// The four track icons side by side, 64x16, on pure blue.
QImage drawTrackIcons();

// The help picture, 719x225: views, keys, mouse actions, mixing table and the
// browser's buttons.
QImage drawHelpPicture();

}  // namespace mixotron::skinart
