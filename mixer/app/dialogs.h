#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace mixotron {

// A message box as the mixer asks for it: owner (null for none), title, text, icon,
// buttons and the button preselected.
struct MessageBoxRequest {
  QWidget* owner = nullptr;
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Where the mixer's questions and error boxes go: the screen in the program, a
// recorder with scripted answers in the tests.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Shows the box and returns the button the user chose.
  virtual QMessageBox::StandardButton messageBox(const MessageBoxRequest& request) = 0;
};

}  // namespace mixotron
