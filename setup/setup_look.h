#pragma once

#include "common/forms/classic_look.h"

#include <QFont>
#include <QIcon>

class QApplication;
class QWidget;

// The configuration tool's appearance: the grey, bevelled look of a desktop tool of
// the late 1990s, its small sans-serif font, and its pictures.
namespace mixotron::setup {

// Gives the whole program the classic style, its colours, its font and its icon.
void applyClassicLook(QApplication& application);

// "MS Sans Serif" at 8 points where it is installed, else a common sans family at
// the same height in pixels.
QFont formFont();

// The picture of hardware configuration `index` (0..4) for its speed button, with
// its own drawing for the disabled state.
QIcon configurationPicture(int index);
// The loudspeaker of the Test buttons.
QIcon testPicture();
QIcon programIcon();

using forms::centreOnScreen;

}  // namespace mixotron::setup
