#pragma once

#include <QWidget>
#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "setup/configuration_flags.h"
#include "setup/device_list.h"
#include "setup/setup_settings.h"
#include "setup/sound_test_player.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

namespace mixotron::setup {

class Messenger;

// The configuration tool's one window, "Mixotron Configuration": the user picks
// one of five hardware set-ups with the speed buttons, chooses the sound cards in
// the panel that set-up shows, tries them with the Test buttons, and closes the
// window, which stores all of it for the mixer. There is no OK and no Cancel:
// closing always stores what is shown.
//
// The window reads the settings file when it is made. A value it cannot read
// stops it there (startupError()): the program reports it and ends, and this
// window never writes.
class SetupForm : public QWidget {
  Q_OBJECT

 public:
  // `devices` fill the four lists; the settings live in `settingsFile`; every
  // message goes through `messenger`, which outlives the window. `opener` opens
  // the devices of the sound tests (empty: the sound server's).
  SetupForm(DeviceList devices, std::filesystem::path settingsFile, Messenger& messenger,
            SoundTestPlayer::DeviceOpener opener = {});
  ~SetupForm() override;

  // Why start-up stopped, in words for the user; none when the window is usable.
  const std::optional<std::string>& startupError() const { return startupError_; }

  const ConfigurationFlags& flags() const { return flags_; }
  const DeviceList& devices() const { return devices_; }
  SoundTestPlayer& testPlayer() { return testPlayer_; }

  // The form's handlers, named after their control and event.
  void Actualize(QObject* sender);  // a speed button, Button1 ("Swap") or the form itself
  void ComboBox2Change();
  void ComboBox3Change();
  void Button2Click();
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void BitBtn4Click();
  void BitBtn5Click();
  void CheckBox1Click();
  void ComboBox5Change();
  void FormClose();

  // The controls, under the names the handlers use.
  QFrame* Bevel4 = nullptr;
  QLabel* Label5 = nullptr;
  std::array<QToolButton*, 5> SpeedButtons{};  // SpeedButton1 .. SpeedButton5
  QButtonGroup* SpeedButtonGroup = nullptr;

  QFrame* Panel1 = nullptr;  // one card
  QLabel* Label7 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QPushButton* BitBtn1 = nullptr;

  QFrame* Panel2 = nullptr;  // the 3D card
  QLabel* Label8 = nullptr;
  QComboBox* ComboBox3 = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QLabel* Label2 = nullptr;
  QPushButton* BitBtn3 = nullptr;
  QPushButton* Button1 = nullptr;

  QFrame* Panel3 = nullptr;  // two cards
  QLabel* Label3 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QPushButton* BitBtn4 = nullptr;
  QLabel* Label11 = nullptr;
  QComboBox* ComboBox4 = nullptr;
  QPushButton* BitBtn5 = nullptr;
  QPushButton* Button2 = nullptr;

  QCheckBox* CheckBox1 = nullptr;  // "Interpolated pitch"
  QLabel* Label12 = nullptr;       // "Tempo range :"
  QComboBox* ComboBox5 = nullptr;  // the tempo range

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void createConfigurationButtons();
  void createPanel1();
  void createPanel2();
  void createPanel3();
  void createOptions();
  void createTempoRangeList();
  QFrame* createPanel(const QRect& place);
  QComboBox* createDeviceList(QWidget* panel, int x, int y);
  QPushButton* createTestButton(QWidget* panel, int x, int y);
  QPushButton* createSwapButton(QWidget* panel, int x, int y);

  void readSettings();
  void chooseStartingButton();
  void offerDirectSound(QWidget* parent);
  void showOutputNames();
  // The device chosen in a list; none for the default device or no choice.
  SetupSettings::ChosenDevice chosenDevice(const QComboBox* list) const;
  void testDevice(const QComboBox* list, SoundTestMode mode);

  DeviceList devices_;
  const std::filesystem::path settingsFile_;
  Messenger& messenger_;
  SoundTestPlayer testPlayer_;
  ConfigurationFlags flags_;
  std::optional<std::string> startupError_;
  bool closed_ = false;
  bool centred_ = false;
};

}  // namespace mixotron::setup
