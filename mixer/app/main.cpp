// mixotron: the DJ mixer.
#include "common/command_line.h"
#include "mixer/app/message_box_dialogs.h"
#include "mixer/app/program_entry.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  // When the command-line step gives back a status, the program ends with it before any
  // QApplication is built.
  if (const auto status =
          mixotron::startFromCommandLine(mixotron::Program::Mixer, argc, argv)) {
    return *status;
  }
  QApplication application(argc, argv);
  QGuiApplication::setDesktopFileName(
      QString::fromStdString(mixotron::desktopEntryName(mixotron::Program::Mixer)));
  QApplication::setApplicationName(QStringLiteral("Mixotron"));
  // The dialogs object lives on main's stack for the whole run, so runMixotron can use it until it
  // returns.
  mixotron::MessageBoxDialogs dialogs;
  return mixotron::runMixotron(dialogs);
}
