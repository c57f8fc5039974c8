#include "mixer/app/program_entry.h"

#include "mixer/app/dialogs.h"
#include "mixer/app/main_window.h"
#include "mixer/app/mixer_app.h"
#include "mixer/app/single_instance_lock.h"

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
void runWindow(MixerApp& app) {
  auto window = std::make_unique<MainWindow>(app);
  if (app.onCreate(window.get()) != 0) {
    app.onWindowDestroyed();
    return;
  }
  window->showOnScreen();
  window->update();
  app.runMessageLoop();
}

}  // namespace

int runMixotron(Dialogs& dialogs, const MixerAppFactory& makeApp) {
  SingleInstanceLock instance;
  if (!instance.acquire()) return -1;
  // The loop ends on the window's destruction, not when Qt sees no window left.
  QApplication::setQuitOnLastWindowClosed(false);
  std::string fatalMessage;
  std::unique_ptr<MixerApp> app =
      makeApp ? makeApp(fatalMessage, dialogs) : std::make_unique<MixerApp>(fatalMessage, dialogs);
  runWindow(*app);
  app.reset();
  if (!fatalMessage.empty()) showFatalMessage(dialogs, fatalMessage);
  return 0;
}

}  // namespace mixotron
