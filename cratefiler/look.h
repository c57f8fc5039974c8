#pragma once

#include <QFont>
#include <QIcon>

#include "common/forms/classic_look.h"
#include "cratefiler/volumes.h"

class QApplication;
class QWidget;

// The database maker's appearance: the grey, bevelled look of a desktop tool of the
// late 1990s, its small sans-serif font, and its pictures.
namespace mixotron::cratefiler {

// Gives the whole program the classic style, its colours and its font.
void applyClassicLook(QApplication& application);

// "MS Sans Serif" at 8 points where it is installed, else a common sans family at
// the same height in pixels.
QFont formFont();

enum class ToolPicture { scanCd, removeCd, infos };

QIcon toolPicture(ToolPicture picture);
QIcon volumePicture(VolumeKind kind);
QIcon programIcon();

using forms::centreOnScreen;

}  // namespace mixotron::cratefiler
