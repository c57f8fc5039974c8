#pragma once

#include <QDialog>

class QFrame;
class QLabel;

namespace mixotron::cratefiler {

class MainForm;

// The about window, "About...": what the program is for, and how many entries the
// database holds at the moment it is opened. Shown modally by the main window.
class AboutForm : public QDialog {
  Q_OBJECT

 public:
  explicit AboutForm(MainForm& mainForm);

  void FormShow();  // shows the number of entries

  QLabel* Label2 = nullptr;
  QLabel* Label1 = nullptr;
  QFrame* Bevel1 = nullptr;
  QLabel* Label4 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  MainForm& mainForm_;
  bool centred_ = false;
};

}  // namespace mixotron::cratefiler
