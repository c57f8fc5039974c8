#pragma once

#include <QColor>
#include <QImage>

namespace mixotron {

// Makes a button bitmap sit on the system's button face: every pixel of the key
// colour, which is the colour of the bottom-left pixel, becomes the button-face
// colour (inner pixels of that colour too). A null picture is left alone.
void recolourToButtonFace(QImage& bitmap);
// The same with the face colour given.
void recolourKeyColour(QImage& bitmap, QColor face);

// The system's button-face colour, which also fills the beat display's place
// behind the browser's controls.
QColor buttonFaceColour();

}  // namespace mixotron
