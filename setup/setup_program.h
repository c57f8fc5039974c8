#pragma once

#include <filesystem>

#include "setup/device_list.h"

namespace mixotron::setup {

class Messenger;

// The configuration tool from start to end, in a running QApplication: names the
// program, makes the window on `devices` and `settingsFile` and runs until it is
// closed. A settings file the window cannot read is reported and ends the program
// before the window shows, with nothing written. Returns the exit status.
int runSetup(DeviceList devices, const std::filesystem::path& settingsFile, Messenger& messenger);

}  // namespace mixotron::setup
