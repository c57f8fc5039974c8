#pragma once

// The programs' icons for the desktop's menus: drawn by the same code as the icons
// inside the programs, rendered into an icon theme folder at the sizes desktops
// ask for, plus a scalable SVG made from the very same painting.

#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace mixotron::desktop {

// Paints the icon on its grid of `gridUnits` units; `pixelSize` is the size it is
// shown at (the SVG is painted as a large one), so a drawing may drop details that
// would only blur at small sizes.
using IconPainting = std::function<void(QPainter& painter, int pixelSize)>;

// The sizes of the PNG icons, in pixels.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Writes <themeFolder>/<N>x<N>/apps/<name>.png for every size of kIconSizes and
// <themeFolder>/scalable/apps/<name>.svg. False (with a line on stderr) when a
// file cannot be written.
bool writeDesktopIcon(const QString& themeFolder, const QString& name, int gridUnits,
                      const IconPainting& paint);

// For an artwork program's main: with the arguments "--desktop-icon THEME_FOLDER"
// it writes the icon (without a screen) and returns the exit status; with any
// other arguments it returns nullopt and the program goes on.
std::optional<int> writeDesktopIconWhenAsked(int argc, char** argv, const QString& name,
                                             int gridUnits, const IconPainting& paint);

}  // namespace mixotron::desktop
