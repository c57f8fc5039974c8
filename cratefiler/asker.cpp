#include "cratefiler/asker.h"

namespace mixotron::cratefiler {

bool MessageBoxAsker::askYesNo(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                               const QString& question) {
  QMessageBox box(icon, caption, question, QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

void MessageBoxAsker::tell(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                           const QString& message) {
  QMessageBox box(icon, caption, message, QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace mixotron::cratefiler
