#pragma once

#include "setup/messenger.h"

namespace mixotron::setup {

// The program's messenger: a modal message box with an OK button.
class MessageBoxMessenger : public Messenger {
 public:
  void tell(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
            const QString& message) override;
};

}  // namespace mixotron::setup
