#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace mixotron::cratefiler {

// The windows put every question and message to the user through this, so that a
// test can answer in their place without a message box blocking it.
class Asker {
 public:
  virtual ~Asker() = default;

  // A question with Yes and No, Yes being the default button. True for Yes.
  virtual bool askYesNo(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                        const QString& question) = 0;

  // A message with an OK button.
  virtual void tell(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                    const QString& message) = 0;

  // The question when changes could not be saved and the window is closing:
  // "Save again" (the default), "Close anyway" or "Cancel".
  enum class UnsavedChoice { saveAgain, closeAnyway, cancel };
  virtual UnsavedChoice askAboutUnsavedChanges(QWidget* parent, const QString& caption,
                                               const QString& question) = 0;
};

// The program's asker: real message boxes.
class MessageBoxAsker : public Asker {
 public:
  bool askYesNo(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                const QString& question) override;
  void tell(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
            const QString& message) override;
  UnsavedChoice askAboutUnsavedChanges(QWidget* parent, const QString& caption,
                                       const QString& question) override;
};

}  // namespace mixotron::cratefiler
