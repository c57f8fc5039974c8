#include "cratefiler/asker.h"

#include <QAbstractButton>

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

Asker::UnsavedChoice MessageBoxAsker::askAboutUnsavedChanges(QWidget* parent,
                                                             const QString& caption,
                                                             const QString& question) {
  QMessageBox box(QMessageBox::Warning, caption, question,
                  QMessageBox::Retry | QMessageBox::Discard | QMessageBox::Cancel, parent);
  box.button(QMessageBox::Retry)->setText(QStringLiteral("Save again"));
  box.button(QMessageBox::Discard)->setText(QStringLiteral("Close anyway"));
  box.setDefaultButton(QMessageBox::Retry);
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Retry: return UnsavedChoice::saveAgain;
    case QMessageBox::Discard: return UnsavedChoice::closeAnyway;
    default: return UnsavedChoice::cancel;
  }
}

}  // namespace mixotron::cratefiler
