#pragma once

#include "mixer/app/dialogs.h"

namespace mixotron {

// The mixer's message boxes and file dialogs on screen, modal to their owner.
class MessageBoxDialogs : public Dialogs {
 public:
  QMessageBox::StandardButton messageBox(const MessageBoxRequest& request) override;
  QString fileName(const FileDialogRequest& request) override;
};

}  // namespace mixotron
