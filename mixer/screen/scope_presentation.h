#pragma once

#include <QPainter>

namespace mixotron {

class Display;

// Paints the newest beat display picture of `display` into its place on the
// window, its colour words read as 5-6-5 whichever back-end drew them.
// User-interface thread, inside a paint event.
void presentScope(QPainter& painter, Display& display);

}  // namespace mixotron
