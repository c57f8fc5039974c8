#include "tests/setup/setup_window_support.h"

#include <QApplication>
#include <QComboBox>
#include <cstdio>

#include "platform/settings_file.h"

namespace mixotron::setup::testing {

void ensureApplication() {
  if (QApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "setup_window_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives as long as the process
}

void RecordingMessenger::tell(QWidget*, QMessageBox::Icon icon, const QString& caption,
                              const QString& message) {
  messages.push_back({icon, caption, message});
}

bool RecordingMessenger::askYesNo(QWidget*, QMessageBox::Icon icon, const QString& caption,
                                  const QString& question) {
  questions.push_back({icon, caption, question});
  if (answers.empty()) {
    ADD_FAILURE() << "Unexpected question \"" << caption.toStdString()
                  << "\": " << question.toStdString();
    return false;
  }
  const bool answer = answers.front();
  answers.pop_front();
  return answer;
}

DeviceList fakeCards() {
  return DeviceList({{"Built-in Audio", platform::soundDeviceIdOf("Built-in Audio")},
                     {"USB Audio", platform::soundDeviceIdOf("USB Audio")},
                     {"HDMI", platform::soundDeviceIdOf("HDMI")}});
}

void SetupWindowTest::SetUp() {
  HeadlessSoundTest::SetUp();
  ensureApplication();
}

void SetupWindowTest::TearDown() {
  form_.reset();
  HeadlessSoundTest::TearDown();
}

std::filesystem::path SetupWindowTest::settingsFile() const { return platform::settingsFilePath(); }

void SetupWindowTest::storeSettings(const std::string& lines) {
  std::filesystem::create_directories(settingsFile().parent_path());
  writeBytes(settingsFile(), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n" + lines);
}

SetupForm& SetupWindowTest::openForm(DeviceList devices) {
  form_ = std::make_unique<SetupForm>(std::move(devices), settingsFile(), messenger_);
  return *form_;
}

void SetupWindowTest::closeForm() {
  form_->show();
  form_->close();
}

void SetupWindowTest::choose(QComboBox* list, int position) {
  list->setCurrentIndex(position);
  emit list->activated(position);
}

bool SetupWindowTest::shown(const QWidget* control) const {
  return control->isVisibleTo(form_.get());
}

std::string hexData(const SoundDeviceId& id) {
  std::string text = "hex:";
  char pair[4];
  for (uint8_t byte : id) {
    std::snprintf(pair, sizeof pair, "%02x,", byte);
    text += pair;
  }
  text.pop_back();
  return text;
}

}  // namespace mixotron::setup::testing
