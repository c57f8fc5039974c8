#pragma once

#include "setup/messenger.h"

namespace mixotron::setup {

// The program's messenger: modal message boxes.
class MessageBoxMessenger : public Messenger {
 public:
  void tell(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
            const QString& message) override;
  bool askYesNo(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                const QString& question) override;
};

}  // namespace mixotron::setup
