// Cratefiler, the database maker: scans drives and CDs for MP3 files into
// mp3DataBase.txt in the current folder, searches it and removes discs from it.
#include <QApplication>

#include "common/command_line.h"
#include "cratefiler/asker.h"
#include "cratefiler/look.h"
#include "cratefiler/program.h"
#include "cratefiler/volumes.h"

int main(int argc, char** argv) {
  if (const auto status =
          mixotron::startFromCommandLine(mixotron::Program::Cratefiler, argc, argv)) {
    return *status;
  }
  QApplication application(argc, argv);
  QGuiApplication::setDesktopFileName(
      QString::fromStdString(mixotron::desktopEntryName(mixotron::Program::Cratefiler)));
  mixotron::cratefiler::applyClassicLook(application);
  mixotron::cratefiler::SystemVolumes volumes;
  mixotron::cratefiler::MessageBoxAsker asker;
  return mixotron::cratefiler::runCratefiler(volumes, asker);
}
