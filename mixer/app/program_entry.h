#pragma once

#include <functional>
#include <memory>
#include <string>

namespace mixotron {

class Dialogs;
class MixerApp;

// Makes the application object; the tests give one whose hooks they watch.
using MixerAppFactory =
    std::function<std::unique_ptr<MixerApp>(std::string& fatalMessage, Dialogs&)>;

// The mixer from start to end, in a QApplication that already exists: the single
// instance test, the application object, the window with its start-up, the event
// loop, shutdown and, when start-up failed, the error box titled "Mixotron".
// Returns -1 when another mixer runs (nothing shown), else 0.
int runMixotron(Dialogs& dialogs, const MixerAppFactory& makeApp = {});

}  // namespace mixotron
