#include "mixer/app/message_box_dialogs.h"

#include <QFileDialog>

namespace mixotron {

QMessageBox::StandardButton MessageBoxDialogs::messageBox(const MessageBoxRequest& request) {
  QMessageBox box(request.icon, request.title, request.text, request.buttons, request.owner);
  if (request.defaultButton != QMessageBox::NoButton) box.setDefaultButton(request.defaultButton);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString MessageBoxDialogs::fileName(const FileDialogRequest& request) {
  QFileDialog dialog(request.owner, request.title, QString(), request.filter);
  // Never the desktop's own dialog: a native or portal dialog is another program's
  // window, so the mixer would lose the activation and minimise itself under it.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().front();
}

}  // namespace mixotron
