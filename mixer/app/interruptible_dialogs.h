#pragma once

#include "mixer/app/dialogs.h"

namespace mixotron {

// The mixer's dialogs as the end of the program may cut them short. A termination
// signal that comes while a dialog is open is seen inside the dialog's own event
// loop; shutting down there would take the dialog's owner and everything the code
// after the dialog uses apart under it. Instead interrupt() closes the dialogs,
// each answered as Escape would answer it, and the program shuts down once its own
// loop is back in charge.
//
// User-interface thread only.
class InterruptibleDialogs : public Dialogs {
 public:
  // `screen` shows the dialogs while the program is not ending.
  explicit InterruptibleDialogs(Dialogs& screen) : screen_(screen) {}

  QMessageBox::StandardButton messageBox(const MessageBoxRequest& request) override;
  QString fileName(const FileDialogRequest& request) override;

  // Closes every dialog now open; every later one is answered at once, unseen.
  void interrupt();

  // What a box closed without the DJ's answer answers: Cancel, else No, else OK.
  static QMessageBox::StandardButton declined(QMessageBox::StandardButtons buttons);

 private:
  Dialogs& screen_;
  bool interrupted_ = false;
  int open_ = 0;
};

}  // namespace mixotron
