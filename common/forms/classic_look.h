#pragma once

#include <QFont>
#include <QIcon>
#include <QPalette>

class QApplication;
class QWidget;

// The look the two form programs (cratefiler and setup) share: the grey, bevelled
// desktop tool of the late 1990s, with its small sans-serif font.
namespace mixotron::forms {

QPalette classicPalette();

// "MS Sans Serif" at 8 points where it is installed, else a narrow common sans
// family at the same height in pixels, so the captions fit their places.
QFont classicFormFont();

// Gives the whole program the classic style, colours, font and its icon.
void applyClassicLook(QApplication& application, const QIcon& programIcon);

// Places a window in the middle of the screen it is on.
void centreOnScreen(QWidget& window);

}  // namespace mixotron::forms
