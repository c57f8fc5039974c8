// grab-screen FILE.png: saves what the X display shows into a PNG, so a script can
// photograph a program running under Xvfb without any image tool installed.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: grab-screen FILE.png\n");
    return 2;
  }
  QGuiApplication application(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "Cannot grab the screen into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
