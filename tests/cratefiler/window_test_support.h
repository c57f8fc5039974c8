#pragma once

#include <QMessageBox>
#include <QString>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cratefiler/asker.h"
#include "cratefiler/main_form.h"
#include "cratefiler/volumes.h"
#include "tests/support/isolated_test.h"

namespace mixotron::cratefiler::testing {

// Makes the one QApplication of the test process, on the offscreen platform.
void ensureApplication();

// Answers the windows' questions from a script and keeps every question and
// message, so that a test sees exactly what the user would have been asked.
class ScriptedAsker : public Asker {
 public:
  struct Message {
    QMessageBox::Icon icon;
    QString caption;
    QString text;
  };

  bool askYesNo(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                const QString& question) override;
  void tell(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
            const QString& message) override;
  UnsavedChoice askAboutUnsavedChanges(QWidget* parent, const QString& caption,
                                       const QString& question) override;

  std::deque<bool> answers;  // true for Yes; a question beyond them fails the test
  std::deque<UnsavedChoice> unsavedAnswers;  // likewise for the question at closing
  std::vector<Message> questions;
  std::vector<Message> messages;
};

// Folders of the test offered as volumes. A volume's label is read from
// `readableLabels`; a mount point missing there cannot be read. A volume is ready
// to scan unless `states` says otherwise.
class FakeVolumes : public VolumeSource {
 public:
  std::vector<Volume> volumes() override { return list; }
  std::optional<std::string> readLabel(const std::string& mountPoint) override;
  VolumeState state(const std::string& mountPoint) override;

  std::vector<Volume> list;
  std::map<std::string, std::string> readableLabels;
  std::map<std::string, VolumeState> states;
};

class WindowTest : public mixotron::testing::IsolatedTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path databasePath() const { return tempDir() / "mp3DataBase.txt"; }

  // Writes the database file, each line followed by CR LF.
  void writeDatabase(const std::vector<std::string>& lines);
  static std::string fileBytesOf(const std::vector<std::string>& lines);

  // Opens the database of the test's folder and makes the main window on it.
  MainForm& openForm();
  MainForm& form() { return *form_; }

  std::vector<std::string> entries() const;
  QString cell(int row, int column) const;
  int gridRows() const;

  // Makes a folder of the test a volume; returns its mount point. The label is
  // what the drive list shows and what reading the label gives.
  std::string addVolume(const std::string& folder, const std::string& label);
  void makeFile(const std::string& mountPoint, const std::string& path);

  // Runs `action` inside the modal loop that `open` starts, then closes whatever
  // modal window is still open, so that a test never hangs on one.
  void whileModal(const std::function<void()>& open, const std::function<void()>& action);

  ScriptedAsker asker_;
  FakeVolumes volumes_;

 private:
  std::unique_ptr<MainForm> form_;
};

}  // namespace mixotron::cratefiler::testing
