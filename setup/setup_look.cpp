#include "setup/setup_look.h"

#include <QApplication>

namespace mixotron::setup {

namespace {

QString picturePath(const QString& name) { return QStringLiteral(":/setup/") + name; }

}  // namespace

void applyClassicLook(QApplication& application) {
  forms::applyClassicLook(application, programIcon());
}

// The narrow families come first in the shared font: the 3D panel's captions
// must fit beside their Test buttons, as they did in the font the layout was made
// for.
QFont formFont() { return forms::classicFormFont(); }

QIcon configurationPicture(int index) {
  const QString base = QStringLiteral("config_%1").arg(index + 1);
  QIcon icon;
  // Qt finds the "@2x" drawing beside each file by itself.
  icon.addFile(picturePath(base + QStringLiteral(".png")), QSize(), QIcon::Normal);
  icon.addFile(picturePath(base + QStringLiteral("_disabled.png")), QSize(), QIcon::Disabled);
  return icon;
}

QIcon testPicture() { return QIcon(picturePath(QStringLiteral("test.png"))); }

QIcon programIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64}) {
    icon.addFile(picturePath(QStringLiteral("setup_%1.png").arg(size)), QSize(size, size));
  }
  return icon;
}

}  // namespace mixotron::setup
