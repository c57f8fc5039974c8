#include "resources/desktop/desktop_icon.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <cstdio>
#include <cstring>

namespace mixotron::desktop {

namespace {

// The size the scalable icon is painted as: every detail drawn.
constexpr int kScalableSize = 256;

bool saveFile(const QString& path, const QByteArray& bytes) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    std::fprintf(stderr, "desktop icon: cannot create the folder of %s\n", qPrintable(path));
    return false;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    std::fprintf(stderr, "desktop icon: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

QByteArray png(int size, int gridUnits, const IconPainting& paint) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(qreal(size) / gridUnits, qreal(size) / gridUnits);
    paint(painter, size);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QByteArray svg(const QString& name, int gridUnits, const IconPainting& paint) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(QSize(gridUnits, gridUnits));
  generator.setViewBox(QRect(0, 0, gridUnits, gridUnits));
  generator.setTitle(name);
  {
    QPainter painter(&generator);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, kScalableSize);
  }
  // SVG has no conical gradient: the generator leaves such a fill as a reference to
  // nothing, which strict readers refuse. The parts drawn with one (the sheen on the
  // discs) are left out of the scalable icon instead.
  bytes.replace("=\"url(#)\"", "=\"none\"");
  return bytes;
}

}  // namespace

bool writeDesktopIcon(const QString& themeFolder, const QString& name, int gridUnits,
                      const IconPainting& paint) {
  const QDir theme(themeFolder);
  bool written = true;
  for (const int size : kIconSizes) {
    const QString path = theme.filePath(QStringLiteral("%1x%1/apps/%2.png").arg(size).arg(name));
    written &= saveFile(path, png(size, gridUnits, paint));
  }
  written &= saveFile(theme.filePath(QStringLiteral("scalable/apps/%1.svg").arg(name)),
                      svg(name, gridUnits, paint));
  return written;
}

std::optional<int> writeDesktopIconWhenAsked(int argc, char** argv, const QString& name,
                                             int gridUnits, const IconPainting& paint) {
  if (argc != 3 || std::strcmp(argv[1], "--desktop-icon") != 0) return std::nullopt;
  // Pictures need no screen; the offscreen platform lets this run on a build machine.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  return writeDesktopIcon(QString::fromLocal8Bit(argv[2]), name, gridUnits, paint) ? 0 : 1;
}

}  // namespace mixotron::desktop
