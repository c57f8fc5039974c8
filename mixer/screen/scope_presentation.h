#pragma once

#include <QPainter>

namespace mixotron {

class Display;

// Paints the newest beat display picture of `display` into its place on the
// window, reading its colour words as the back-end writes them. User-interface
// thread, inside a paint event.
void presentScope(QPainter& painter, Display& display);

}  // namespace mixotron
