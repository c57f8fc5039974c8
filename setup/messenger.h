#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace mixotron::setup {

// The configuration tool tells the user everything through this: a message with an
// OK button, its caption and icon, or a question with Yes and No. The program
// shows real message boxes; a test keeps the messages and answers the questions
// instead, so that none blocks it.
class Messenger {
 public:
  virtual ~Messenger() = default;
  virtual void tell(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                    const QString& message) = 0;
  // True for Yes, the default button.
  virtual bool askYesNo(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                        const QString& question) = 0;
};

}  // namespace mixotron::setup
