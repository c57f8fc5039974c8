// Mixotron Configuration, the set-up tool: tells the mixer which sound hardware it
// has (one of five set-ups, and which sound card serves which output) and lets the
// user hear each card before the choice is stored in the settings file.
#include <QApplication>

#include "common/command_line.h"
#include "platform/settings_file.h"
#include "setup/device_list.h"
#include "setup/message_box_messenger.h"
#include "setup/setup_look.h"
#include "setup/setup_program.h"

int main(int argc, char** argv) {
  if (const auto status =
          mixotron::startFromCommandLine(mixotron::Program::Setup, argc, argv)) {
    return *status;
  }
  QApplication application(argc, argv);
  QGuiApplication::setDesktopFileName(
      QString::fromStdString(mixotron::desktopEntryName(mixotron::Program::Setup)));
  mixotron::setup::applyClassicLook(application);
  mixotron::setup::MessageBoxMessenger messenger;
  return mixotron::setup::runSetup(mixotron::setup::DeviceList::fromSoundServer(),
                                   mixotron::platform::settingsFilePath(), messenger);
}
