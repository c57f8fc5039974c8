#include "cratefiler/look.h"

#include <QApplication>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace mixotron::cratefiler {

namespace {

// The pixel height of an 8-point font on the 96-dot screens the look comes from.
constexpr int kFormFontPixels = 11;

QPalette classicPalette() {
  const QColor face(0xc0, 0xc0, 0xc0);
  QPalette palette(face);
  palette.setColor(QPalette::Window, face);
  palette.setColor(QPalette::Button, face);
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::AlternateBase, QColor(0xf0, 0xf0, 0xf0));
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

QIcon iconFromResource(const char* name) {
  // Qt finds the "@2x" drawing beside each picture by itself.
  return QIcon(QStringLiteral(":/cratefiler/") + QLatin1String(name) + QStringLiteral(".png"));
}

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
  // The narrow families first: the tool bar's captions must fit buttons 71 wide.
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("Arial"), QStringLiteral("DejaVu Sans Condensed"),
                    QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
  font.setPixelSize(kFormFontPixels);
  return font;
}

QIcon toolPicture(ToolPicture picture) {
  switch (picture) {
    case ToolPicture::scanCd: return iconFromResource("scan_cd");
    case ToolPicture::removeCd: return iconFromResource("remove_cd");
    case ToolPicture::infos: return iconFromResource("infos");
  }
  return {};
}

QIcon volumePicture(VolumeKind kind) {
  switch (kind) {
    case VolumeKind::hardDisk: return iconFromResource("drive_hard_disk");
    case VolumeKind::optical: return iconFromResource("drive_optical");
    case VolumeKind::removable: return iconFromResource("drive_removable");
    case VolumeKind::network: return iconFromResource("drive_network");
  }
  return {};
}

QIcon programIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64}) {
    icon.addFile(QStringLiteral(":/cratefiler/cratefiler_%1.png").arg(size), QSize(size, size));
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

}  // namespace mixotron::cratefiler
