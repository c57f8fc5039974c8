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

// A file dialog as the mixer asks for it: an existing file to open, or a file to
// save (which asks before replacing one).
struct FileDialogRequest {
  QWidget* owner = nullptr;
  QString title;
  QString filter;         // "Playlist (*.m3u)"
  QString defaultSuffix;  // added to a name typed without one; empty for none
  bool save = false;
};

// Where the mixer's questions, error boxes and file dialogs go: the screen in the program, a
// recorder with scripted answers in the tests.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Shows the box and returns the button the user chose.
  virtual QMessageBox::StandardButton messageBox(const MessageBoxRequest& request) = 0;
  // Shows the dialog and returns the full name chosen; empty when cancelled.
  virtual QString fileName(const FileDialogRequest& request) = 0;
};

}  // namespace mixotron
