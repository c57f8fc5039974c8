#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

namespace mixotron {

// The three sources of the window's picture.
struct WindowSources {
  const QImage& top;         // upper half, 800x300
  const QImage& topPressed;  // toolbar strip with every icon pressed, 800x50
  const QImage& frame;       // the deck panel in its rows 0..299
  int view;                  // 0..5: whose icon shows pressed
};

// Paints the update rectangle of the window: the upper half from `top` with the
// current view's icon from `topPressed`, never touching the beat display (the
// display back-end and the browser's background own it), and the lower half from
// the frame, 300 rows higher up in it.
void composeWindow(QPainter& painter, const QRect& update, const WindowSources& sources);

}  // namespace mixotron
