#include "mixer/app/program_entry.h"

#include "mixer/app/dialogs.h"
#include "mixer/app/interruptible_dialogs.h"
#include "mixer/app/main_window.h"
#include "mixer/app/mixer_app.h"
#include "mixer/app/single_instance_lock.h"
#include "mixer/app/termination_signals.h"

#include <QApplication>

namespace mixotron {

namespace {

void showFatalMessage(Dialogs& dialogs, const std::string& text) {
  MessageBoxRequest box;
  box.title = QStringLiteral("Mixotron");
  box.text = QString::fromStdString(text);
  box.icon = QMessageBox::Critical;
  box.buttons = QMessageBox::Ok;
  box.defaultButton = QMessageBox::Ok;
  dialogs.messageBox(box);
}

// The window, from its creation (which runs start-up) to its destruction. A
// failed start-up shuts down again at once and shows nothing more.
void runWindow(MixerApp& app, TerminationSignals& termination, InterruptibleDialogs& dialogs) {
  auto window = std::make_unique<MainWindow>(app);
  if (app.onCreate(window.get()) != 0) {
    app.onWindowDestroyed();
    return;
  }
  window->showOnScreen();
  window->update();
  // Ending the program from outside shuts it down as its close button does, but
  // without a question: nobody may be there to answer it, nor the one now open.
  termination.listen([&app, &dialogs] {
    dialogs.interrupt();
    app.requestTermination();
  });
  app.runMessageLoop();
}

}  // namespace

int runMixotron(Dialogs& dialogs, const MixerAppFactory& makeApp) {
  // Before anything starts, so that no termination signal is lost to the sound
  // library or ends the program half started.
  auto termination = std::make_unique<TerminationSignals>();
  SingleInstanceLock instance;
  if (!instance.acquire()) return -1;
  // The loop ends on the window's destruction, not when Qt sees no window left.
  QApplication::setQuitOnLastWindowClosed(false);
  std::string fatalMessage;
  InterruptibleDialogs appDialogs(dialogs);
  std::unique_ptr<MixerApp> app = makeApp ? makeApp(fatalMessage, appDialogs)
                                          : std::make_unique<MixerApp>(fatalMessage, appDialogs);
  runWindow(*app, *termination, appDialogs);
  app.reset();
  // Nothing is left to shut down in order: a signal now ends the program at once.
  termination.reset();
  if (!fatalMessage.empty()) showFatalMessage(dialogs, fatalMessage);
  return 0;
}

}  // namespace mixotron
