#pragma once

namespace mixotron::cratefiler {

class Asker;
class VolumeSource;

// The database maker from start to end, in a running QApplication: opens the
// music database of the current folder, shows the main window and runs until it
// is closed. A database that cannot be read is reported and ends the program
// before any window shows. Returns the program's exit status.
int runCratefiler(VolumeSource& volumes, Asker& asker);

}  // namespace mixotron::cratefiler
