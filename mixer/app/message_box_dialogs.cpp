#include "mixer/app/message_box_dialogs.h"

namespace mixotron {

QMessageBox::StandardButton MessageBoxDialogs::messageBox(const MessageBoxRequest& request) {
  QMessageBox box(request.icon, request.title, request.text, request.buttons, request.owner);
  if (request.defaultButton != QMessageBox::NoButton) box.setDefaultButton(request.defaultButton);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace mixotron
