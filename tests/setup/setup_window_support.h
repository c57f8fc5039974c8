#pragma once

#include <QMessageBox>
#include <QString>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "setup/device_list.h"
#include "setup/messenger.h"
#include "setup/setup_form.h"
#include "tests/sound/headless_sound.h"

class QComboBox;

namespace mixotron::setup::testing {

// Makes the one QApplication of the test process, on the offscreen platform.
void ensureApplication();

// Keeps every message instead of showing it, and answers questions from a script.
class RecordingMessenger : public Messenger {
 public:
  struct Message {
    QMessageBox::Icon icon;
    QString caption;
    QString text;
  };
  void tell(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
            const QString& message) override;
  bool askYesNo(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                const QString& question) override;

  std::vector<Message> messages;
  std::vector<Message> questions;
  std::deque<bool> answers;  // true for Yes; a question beyond them fails the test
};

// Three cards that no sound server has: enough for the lists, never for a sound.
DeviceList fakeCards();

// The configuration window over the test's own settings file, headless: no screen,
// and SDL's disk driver in place of a sound card.
class SetupWindowTest : public mixotron::testing::HeadlessSoundTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Where platform::settingsFilePath() points inside the test's folder.
  std::filesystem::path settingsFile() const;
  // Writes the settings file: the REGEDIT4 header, the key and `lines`.
  void storeSettings(const std::string& lines);
  std::string storedSettings() const { return readBytes(settingsFile()); }

  SetupForm& openForm(DeviceList devices = fakeCards());
  SetupForm& form() { return *form_; }
  // Closes the window as the user does; it writes the settings.
  void closeForm();

  // Picks entry `position` of a list as the user does, so its handler runs.
  static void choose(QComboBox* list, int position);
  // Whether a control shows when the window does.
  bool shown(const QWidget* control) const;

  RecordingMessenger messenger_;

 private:
  std::unique_ptr<SetupForm> form_;
};

// "hex:3f,a0,...", as the settings file writes binary data.
std::string hexData(const SoundDeviceId& id);

}  // namespace mixotron::setup::testing
