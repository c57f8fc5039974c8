#include "setup/message_box_messenger.h"

namespace mixotron::setup {

void MessageBoxMessenger::tell(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                               const QString& message) {
  QMessageBox box(icon, caption, message, QMessageBox::Ok, parent);
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
}

bool MessageBoxMessenger::askYesNo(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                   const QString& question) {
  QMessageBox box(icon, caption, question, QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace mixotron::setup
