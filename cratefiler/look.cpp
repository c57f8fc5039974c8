#include "cratefiler/look.h"

#include <QApplication>

namespace mixotron::cratefiler {

namespace {

QIcon iconFromResource(const char* name) {
  // Qt finds the "@2x" drawing beside each picture by itself.
  return QIcon(QStringLiteral(":/cratefiler/") + QLatin1String(name) + QStringLiteral(".png"));
}

}  // namespace

void applyClassicLook(QApplication& application) {
  forms::applyClassicLook(application, programIcon());
}

QFont formFont() { return forms::classicFormFont(); }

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

}  // namespace mixotron::cratefiler
