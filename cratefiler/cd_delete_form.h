#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;

namespace mixotron::cratefiler {

class Asker;
class MainForm;

// The removal window, "Choose a CD to delete": the discs of the database, one
// line for every unbroken run of a disc's entries; a double click removes a disc
// after the "CD Deletion" question. Shown modally by the main window.
class CDDeleteForm : public QDialog {
  Q_OBJECT

 public:
  CDDeleteForm(MainForm& mainForm, Asker& asker);

  // The disc names listed, exactly as the entries hold them.
  const std::vector<std::string>& listedNames() const { return names_; }

  // The form's handlers.
  void FormShow();       // fills the list
  void ListeDblClick();  // removes the disc of the selected line

  QListWidget* Liste = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MainForm& mainForm_;
  Asker& asker_;
  std::vector<std::string> names_;  // one per line of Liste
  bool centred_ = false;
};

}  // namespace mixotron::cratefiler
