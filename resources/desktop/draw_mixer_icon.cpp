// Writes the mixer's desktop icon into an icon theme folder: the program icon of
// its skin, at the sizes desktops ask for and as a scalable SVG.
//   draw_mixer_icon --desktop-icon THEME_FOLDER
#include "resources/desktop/desktop_icon.h"
#include "resources/skin/skin_pictures.h"

#include <QPainter>

#include <cstdio>

int main(int argc, char** argv) {
  const auto status = mixotron::desktop::writeDesktopIconWhenAsked(
      argc, argv, QStringLiteral("mixotron"), 64,
      [](QPainter& painter, int size) { mixotron::skinart::paintProgramIcon(painter, size >= 32); });
  if (!status) std::fprintf(stderr, "usage: draw_mixer_icon --desktop-icon THEME_FOLDER\n");
  return status.value_or(2);
}
