#include "setup/setup_program.h"

#include <QApplication>

#include "setup/messenger.h"
#include "setup/setup_form.h"

namespace mixotron::setup {

int runSetup(DeviceList devices, const std::filesystem::path& settingsFile, Messenger& messenger) {
  const QString title = QStringLiteral("Mixotron Configuration");
  // The name only: once a display name is set, Qt appends it to the title of
  // every window on a Linux desktop ("Error - Mixotron Configuration"), and the
  // message boxes must carry their own titles alone.
  QCoreApplication::setApplicationName(title);

  SetupForm form(std::move(devices), settingsFile, messenger);
  if (const std::optional<std::string>& error = form.startupError()) {
    messenger.tell(nullptr, QMessageBox::Critical, title, QString::fromStdString(*error));
    return 1;
  }
  form.show();
  return QApplication::exec();
}

}  // namespace mixotron::setup
