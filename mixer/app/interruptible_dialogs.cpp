#include "mixer/app/interruptible_dialogs.h"

#include <QApplication>
#include <QDialog>

namespace mixotron {

namespace {

// Counts the dialog as open for as long as it exists.
class OpenDialog {
 public:
  explicit OpenDialog(int& open) : open_(open) { ++open_; }
  ~OpenDialog() { --open_; }
  OpenDialog(const OpenDialog&) = delete;
  OpenDialog& operator=(const OpenDialog&) = delete;

 private:
  int& open_;
};

// Dialogs nest (the question whether to replace a file sits on its file dialog):
// the topmost goes first, so that each one's loop ends in turn.
void closeModalWidgets() {
  // Bounded, in case a widget refuses to go: the program must still end.
  for (int attempt = 0; attempt < 32; ++attempt) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
    // A message box without an Escape button ignores a plain close; hiding ends
    // its loop all the same.
    if (QApplication::activeModalWidget() == modal) modal->hide();
  }
}

}  // namespace

QMessageBox::StandardButton InterruptibleDialogs::declined(QMessageBox::StandardButtons buttons) {
  if (buttons & QMessageBox::Cancel) return QMessageBox::Cancel;
  if (buttons & QMessageBox::No) return QMessageBox::No;
  return QMessageBox::Ok;
}

QMessageBox::StandardButton InterruptibleDialogs::messageBox(const MessageBoxRequest& request) {
  if (interrupted_) return declined(request.buttons);
  QMessageBox::StandardButton answer;
  {
    OpenDialog open(open_);
    answer = screen_.messageBox(request);
  }
  // Closed by the end of the program, not answered by the DJ.
  return interrupted_ ? declined(request.buttons) : answer;
}

QString InterruptibleDialogs::fileName(const FileDialogRequest& request) {
  if (interrupted_) return QString();
  QString chosen;
  {
    OpenDialog open(open_);
    chosen = screen_.fileName(request);
  }
  return interrupted_ ? QString() : chosen;
}

void InterruptibleDialogs::interrupt() {
  interrupted_ = true;
  closeModalWidgets();
}

}  // namespace mixotron
