#pragma once

#include "mixer/app/dialogs.h"

namespace mixotron {

// The mixer's message boxes on screen, modal to their owner.
class MessageBoxDialogs : public Dialogs {
 public:
  QMessageBox::StandardButton messageBox(const MessageBoxRequest& request) override;
};

}  // namespace mixotron
