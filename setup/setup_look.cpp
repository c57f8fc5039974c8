#include "setup/setup_look.h"

#include <QApplication>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace mixotron::setup {

namespace {

// The pixel height of an 8-point font on the 96-dot screens the look comes from.
constexpr int kFormFontPixels = 11;

QPalette classicPalette() {
  const QColor face(0xc0, 0xc0, 0xc0);
  QPalette palette(face);
  palette.setColor(QPalette::Window, face);
  palette.setColor(QPalette::Button, face);
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  palette.setColor(QPalette::WindowText, Qt::black);
  palette.setColor(QPalette::ButtonText, Qt::black);
  palette.setColor(QPalette::Light, Qt::white);
  palette.setColor(QPalette::Midlight, QColor(0xdf, 0xdf, 0xdf));
  palette.setColor(QPalette::Mid, QColor(0xa0, 0xa0, 0xa0));
  palette.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
  palette.setColor(QPalette::Shadow, Qt::black);
  palette.setColor(QPalette::Highlight, QColor(0x00, 0x00, 0x80));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xe1));
  palette.setColor(QPalette::ToolTipText, Qt::black);
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
  palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
  return palette;
}

QString picturePath(const QString& name) { return QStringLiteral(":/setup/") + name; }

}  // namespace

void applyClassicLook(QApplication& application) {
  if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"))) {
    application.setStyle(classic);
  }
  application.setPalette(classicPalette());
  application.setFont(formFont());
  application.setWindowIcon(programIcon());
}

QFont formFont() {
  QFont font;
  // The narrow families first: the 3D panel's captions must fit beside their
  // Test buttons, as they did in the narrow font the layout was made for.
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("Arial"), QStringLiteral("DejaVu Sans Condensed"),
                    QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
  font.setPixelSize(kFormFontPixels);
  return font;
}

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

void centreOnScreen(QWidget& window) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = window.frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window.move(frame.topLeft());
}

}  // namespace mixotron::setup
