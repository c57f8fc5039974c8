// The configuration window driven headless through its controls: what it shows
// for the stored values, what the user's clicks change, and what closing writes.
#include "setup/setup_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "common/settings.h"
#include "platform/settings_file.h"
#include "setup/setup_program.h"
#include "tests/setup/setup_window_support.h"

namespace mixotron::setup {
namespace {

using platform::soundDeviceIdOf;
using testing::hexData;

const std::string kHeader = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n";

class SetupFormTest : public testing::SetupWindowTest {
 protected:
  int checkedButton() {
    for (int i = 0; i < 5; ++i) {
      if (form().SpeedButtons[static_cast<size_t>(i)]->isChecked()) return i;
    }
    return -1;
  }

  // The stored value, or none.
  std::optional<platform::SettingsValue> stored(std::string_view name) const {
    std::optional<platform::SettingsKey> key =
        platform::SettingsKey::open(settingsFile(), kSettingsKeyPath);
    platform::SettingsValue value;
    if (!key || !key->query(name, value)) return std::nullopt;
    return value;
  }
  std::optional<uint32_t> storedFlag(std::string_view name) const {
    std::optional<platform::SettingsValue> value = stored(name);
    return value ? value->asDword() : std::nullopt;
  }
  static platform::SettingsValue idValue(const char* deviceName) {
    const SoundDeviceId id = soundDeviceIdOf(deviceName);
    return platform::SettingsValue::binary({id.begin(), id.end()});
  }
};

TEST_F(SetupFormTest, WithNothingStoredOneNormalCardShowsAndClosingWritesTheDefaults) {
  SetupForm& window = openForm();
  ASSERT_EQ(window.startupError(), std::nullopt);
  EXPECT_EQ(window.windowTitle(), "Mixotron Configuration");
  EXPECT_EQ(checkedButton(), 0);
  EXPECT_EQ(window.SpeedButtons[0]->toolTip(), "One normal sound card");
  EXPECT_TRUE(shown(window.Panel1));
  EXPECT_FALSE(shown(window.Panel2));
  EXPECT_FALSE(shown(window.Panel3));
  for (QComboBox* list : {window.ComboBox1, window.ComboBox2, window.ComboBox3, window.ComboBox4}) {
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(list->currentIndex(), 0);  // the default device
  }
  EXPECT_TRUE(messenger_.messages.empty());

  closeForm();
  EXPECT_EQ(storedSettings(), kHeader +
                                  "\"Optimized beat detection\"=dword:00000001\n"
                                  "\"Use DirectSound\"=dword:00000001\n"
                                  "\"Use DirectDraw\"=dword:00000001\n"
                                  "\"Use 3D card\"=dword:00000000\n"
                                  "\"Use two cards\"=dword:00000000\n"
                                  "\"Use mix table\"=dword:00000000\n"
                                  "\"Swap 3D output\"=dword:00000000\n"
                                  "\"Interpolated pitch\"=dword:00000001\n"
                                  "\"Tempo range\"=dword:00000000\n");
}

// The pitch option is one check box beside the hardware: it shows the stored value,
// a click changes it, and closing stores it like the flags.
TEST_F(SetupFormTest, InterpolatedPitchBoxShowsAndStoresTheOption) {
  SetupForm& window = openForm();
  ASSERT_NE(window.CheckBox1, nullptr);
  EXPECT_EQ(window.CheckBox1->text(), "Interpolated pitch");
  EXPECT_TRUE(shown(window.CheckBox1));
  EXPECT_TRUE(window.CheckBox1->isChecked());  // on where nothing is stored
  // It covers no other control, whichever panel is shown.
  for (const QWidget* control : {static_cast<const QWidget*>(window.Bevel4),
                                 static_cast<const QWidget*>(window.Panel1),
                                 static_cast<const QWidget*>(window.Panel2),
                                 static_cast<const QWidget*>(window.Panel3)}) {
    EXPECT_FALSE(window.CheckBox1->geometry().intersects(control->geometry()));
  }
  EXPECT_TRUE(window.rect().contains(window.CheckBox1->geometry()));
  window.CheckBox1->click();
  closeForm();
  EXPECT_EQ(storedFlag(kInterpolatedPitchValue), 0u);

  SetupForm& again = openForm();
  EXPECT_FALSE(again.CheckBox1->isChecked());
  again.CheckBox1->click();
  closeForm();
  EXPECT_EQ(storedFlag(kInterpolatedPitchValue), 1u);
}

// The tempo range is one list in the free corner right of the panels: it shows
// the stored range, and closing stores the one chosen.
TEST_F(SetupFormTest, TempoRangeListShowsAndStoresTheRange) {
  storeSettings("\"Tempo range\"=dword:00000046\n");  // 70
  SetupForm& window = openForm();
  ASSERT_NE(window.ComboBox5, nullptr);
  EXPECT_EQ(window.Label12->text(), "Tempo range :");
  EXPECT_TRUE(shown(window.ComboBox5));
  EXPECT_EQ(window.ComboBox5->currentText(), "70-140");
  ASSERT_EQ(window.ComboBox5->count(), 6);
  EXPECT_EQ(window.ComboBox5->itemText(0), "As found");
  EXPECT_EQ(window.ComboBox5->itemText(5), "100-200");
  for (const QWidget* control :
       {static_cast<const QWidget*>(window.Bevel4), static_cast<const QWidget*>(window.Panel1),
        static_cast<const QWidget*>(window.Panel2), static_cast<const QWidget*>(window.Panel3),
        static_cast<const QWidget*>(window.CheckBox1)}) {
    for (const QWidget* mine : {static_cast<const QWidget*>(window.ComboBox5),
                                static_cast<const QWidget*>(window.Label12)}) {
      EXPECT_FALSE(mine->geometry().intersects(control->geometry()));
    }
  }
  EXPECT_TRUE(window.rect().contains(window.ComboBox5->geometry()));
  window.ComboBox5->setCurrentIndex(4);
  window.ComboBox5Change();
  closeForm();
  EXPECT_EQ(storedFlag(kTempoRangeValue), 90u);
}

TEST_F(SetupFormTest, Stored3DCardAndMixTableSelectTheFourthConfiguration) {
  storeSettings("\"Use 3D card\"=dword:00000001\n\"Use mix table\"=dword:00000001\n");
  SetupForm& window = openForm();
  EXPECT_EQ(checkedButton(), 3);
  EXPECT_FALSE(shown(window.Panel1));
  EXPECT_TRUE(shown(window.Panel2));
  EXPECT_FALSE(shown(window.Panel3));
  EXPECT_EQ(window.Label1->text(), "Left Channel = Rear output");
  EXPECT_EQ(window.Label2->text(), "Right Channel = Front output");
}

TEST_F(SetupFormTest, SwappingTwiceRestoresCaptionsAndFlag) {
  storeSettings("\"Use 3D card\"=dword:00000001\n");
  SetupForm& window = openForm();
  EXPECT_EQ(window.Label1->text(), "Main output = Rear output");
  window.Button1->click();
  EXPECT_EQ(window.Label1->text(), "Main output = Front output");
  EXPECT_EQ(window.Label2->text(), "Headset output = Rear output");
  EXPECT_TRUE(window.flags().swap3DOutput);
  window.Button1->click();
  EXPECT_EQ(window.Label1->text(), "Main output = Rear output");
  EXPECT_EQ(window.Label2->text(), "Headset output = Front output");
  EXPECT_FALSE(window.flags().swap3DOutput);
  window.Button1->click();
  closeForm();
  EXPECT_EQ(storedFlag(kSwap3DOutputValue), 1u);
  EXPECT_EQ(storedFlag(kUse3DCardValue), 1u);
}

// The one-card list and the 3D card's list are one value: a choice in either
// moves the other, and closing stores that card.
TEST_F(SetupFormTest, ChoosingInEitherOneCardListMovesTheOtherAndIsWritten) {
  for (bool in3DList : {true, false}) {
    storeSettings("\"Use 3D card\"=dword:00000001\n");
    SetupForm& window = openForm();
    QComboBox* chosen = in3DList ? window.ComboBox3 : window.ComboBox2;
    QComboBox* other = in3DList ? window.ComboBox2 : window.ComboBox3;
    choose(chosen, 2);
    EXPECT_EQ(other->currentIndex(), 2);
    closeForm();
    EXPECT_EQ(stored(kSoundCardGuidValue), idValue("USB Audio")) << in3DList;
  }
}

TEST_F(SetupFormTest, LeavingTwoCardsStillWritesBothCardValues) {
  storeSettings("\"Use two cards\"=dword:00000001\n\"Sound card 1 GUID\"=" +
                hexData(soundDeviceIdOf("USB Audio")) +
                "\n\"Sound card 2 GUID\"=" + hexData(soundDeviceIdOf("HDMI")) + "\n");
  SetupForm& window = openForm();
  EXPECT_EQ(checkedButton(), 2);
  EXPECT_EQ(window.Label3->text(), "Sound card for the Main output");
  EXPECT_EQ(window.Label11->text(), "Sound card for the Headset output");
  EXPECT_EQ(window.ComboBox1->currentIndex(), 2);
  EXPECT_EQ(window.ComboBox4->currentIndex(), 3);
  window.Button2->click();  // the main and headset cards change places
  EXPECT_EQ(window.ComboBox1->currentIndex(), 3);
  EXPECT_EQ(window.ComboBox4->currentIndex(), 2);

  window.SpeedButtons[0]->click();
  EXPECT_TRUE(shown(window.Panel1));
  EXPECT_FALSE(shown(window.Panel3));
  closeForm();
  EXPECT_EQ(storedFlag(kUseTwoCardsValue), 0u);
  EXPECT_EQ(stored(kSoundCard1GuidValue), idValue("HDMI"));
  EXPECT_EQ(stored(kSoundCard2GuidValue), idValue("USB Audio"));
  EXPECT_EQ(stored(kSoundCardGuidValue), std::nullopt);
}

// A card that was removed selects the default device, which deletes the value at
// close; a card still present stays chosen.
TEST_F(SetupFormTest, RemovedCardSelectsTheDefaultDeviceWhoseValueIsDeleted) {
  storeSettings("\"Sound card GUID\"=" + hexData(soundDeviceIdOf("Removed Card")) +
                "\n\"Sound card 2 GUID\"=" + hexData(soundDeviceIdOf("HDMI")) + "\n");
  SetupForm& window = openForm();
  EXPECT_EQ(window.ComboBox2->currentIndex(), 0);
  EXPECT_EQ(window.ComboBox3->currentIndex(), 0);
  EXPECT_EQ(window.ComboBox4->currentIndex(), 3);
  closeForm();
  EXPECT_EQ(stored(kSoundCardGuidValue), std::nullopt);
  EXPECT_EQ(stored(kSoundCard2GuidValue), idValue("HDMI"));
}

// The box is shown, the first button is down, the panels follow the flags as
// read, and closing at once gives the same flags back.
TEST_F(SetupFormTest, InvalidStoredCombinationIsReportedAndWrittenBackUnchanged) {
  struct Case {
    std::string lines;
    bool panel1, panel2, panel3;
  };
  const Case cases[] = {
      {"\"Use 3D card\"=dword:00000001\n\"Use two cards\"=dword:00000001\n", false, true, true},
      {"\"Use mix table\"=dword:00000001\n", true, false, false},
  };
  for (const Case& c : cases) {
    messenger_.messages.clear();
    storeSettings(c.lines);
    SetupForm& window = openForm();
    ASSERT_EQ(messenger_.messages.size(), 1u) << c.lines;
    EXPECT_EQ(messenger_.messages[0].caption, "Registry Error");
    EXPECT_EQ(messenger_.messages[0].text, "The actual configuration is invalid !");
    EXPECT_EQ(messenger_.messages[0].icon, QMessageBox::Critical);
    EXPECT_EQ(checkedButton(), 0);
    EXPECT_EQ(shown(window.Panel1), c.panel1) << c.lines;
    EXPECT_EQ(shown(window.Panel2), c.panel2) << c.lines;
    EXPECT_EQ(shown(window.Panel3), c.panel3) << c.lines;
    const ConfigurationFlags read = window.flags();
    closeForm();
    EXPECT_EQ(storedFlag(kUse3DCardValue), read.use3DCard ? 1u : 0u);
    EXPECT_EQ(storedFlag(kUseTwoCardsValue), read.useTwoCards ? 1u : 0u);
    EXPECT_EQ(storedFlag(kUseMixTableValue), read.useMixTable ? 1u : 0u);
  }
}

TEST_F(SetupFormTest, ClickingAConfigurationAfterAnInvalidStartMakesTheFlagsValid) {
  storeSettings("\"Use 3D card\"=dword:00000001\n\"Use two cards\"=dword:00000001\n");
  SetupForm& window = openForm();
  window.SpeedButtons[4]->click();
  EXPECT_EQ(checkedButton(), 4);
  EXPECT_FALSE(shown(window.Panel2));
  EXPECT_TRUE(shown(window.Panel3));
  EXPECT_EQ(window.Label3->text(), "Sound card for the Left channel");
  EXPECT_TRUE(window.flags().validHardware());
  EXPECT_TRUE(window.flags().useTwoCards && window.flags().useMixTable);
}

// A value the window cannot read ends the program before the window shows, with a
// box that names the value, and the file stays exactly as it was.
TEST_F(SetupFormTest, UnreadableValueEndsTheProgramWithoutWriting) {
  const std::string cases[][2] = {
      {"\"Use two cards\"=\"1\"\n", "Use two cards"},
      {"\"Sound card GUID\"=dword:00000001\n", "Sound card GUID"},
      {"\"Sound card 1 GUID\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11\n",
       "Sound card 1 GUID"},
  };
  for (const auto& [lines, name] : cases) {
    messenger_.messages.clear();
    storeSettings("\"Use 3D card\"=dword:00000001\n" + lines);
    const std::string before = storedSettings();
    EXPECT_EQ(runSetup(testing::fakeCards(), settingsFile(), messenger_), 1) << name;
    ASSERT_EQ(messenger_.messages.size(), 1u) << name;
    EXPECT_EQ(messenger_.messages[0].caption, "Mixotron Configuration");
    EXPECT_EQ(messenger_.messages[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(messenger_.messages[0].text.contains(QString::fromStdString("\"" + name + "\"")))
        << messenger_.messages[0].text.toStdString();
    EXPECT_EQ(storedSettings(), before) << name;
  }
}

TEST_F(SetupFormTest, ProgramRunsUntilTheWindowIsClosedAndThenHasWritten) {
  QTimer::singleShot(0, [] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (auto* form = qobject_cast<SetupForm*>(window)) {
        form->SpeedButtons[1]->click();
        form->close();
      }
    }
  });
  EXPECT_EQ(runSetup(testing::fakeCards(), settingsFile(), messenger_), 0);
  EXPECT_EQ(storedFlag(kUse3DCardValue), 1u);
  EXPECT_TRUE(messenger_.messages.empty());
}

// The mixer plays a 3D card through DirectSound only and refuses to start without
// it; the window has no control for that flag, so it says so and offers the fix,
// at start for the stored flags and when a 3D configuration is chosen.
TEST_F(SetupFormTest, A3DCardWithoutDirectSoundIsShownAndOfferedTheFix) {
  const struct {
    const char* what;
    std::string stored;
    int clicked;  // the configuration chosen after start, or -1
    bool answer;
  } cases[] = {
      {"stored 3D card, Yes", "\"Use 3D card\"=dword:00000001\n", -1, true},
      {"stored 3D card, No", "\"Use 3D card\"=dword:00000001\n", -1, false},
      {"3D card with mix table chosen, Yes", "", 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    messenger_ = {};
    storeSettings(c.stored + "\"Use DirectSound\"=dword:00000000\n");
    messenger_.answers = {c.answer};
    SetupForm& window = openForm();
    if (c.clicked >= 0) {
      EXPECT_TRUE(messenger_.questions.empty());  // one normal card needs no DirectSound
      window.SpeedButtons[static_cast<size_t>(c.clicked)]->click();
    }
    ASSERT_EQ(messenger_.questions.size(), 1u);
    EXPECT_EQ(messenger_.questions[0].caption, "Registry Error");
    EXPECT_TRUE(messenger_.questions[0].text.contains("the mixer will refuse to start"));
    closeForm();

    EXPECT_EQ(storedFlag(kUseDirectSoundValue), c.answer ? 1u : 0u);
    EXPECT_EQ(storedFlag(kUse3DCardValue), 1u);
    Settings settings;
    std::string fatal;
    EXPECT_EQ(settings.load(settingsFile(), fatal), c.answer) << fatal;
  }
}

// Once an application display name is set, Qt appends it to every window title on
// a Linux desktop, message boxes included ("Error - Mixotron Configuration"); the
// boxes must carry their own titles alone, so the program sets none.
TEST_F(SetupFormTest, TheProgramLeavesTheTitlesOfItsBoxesAlone) {
  storeSettings("\"Use two cards\"=\"1\"\n");  // ends at once
  runSetup(testing::fakeCards(), settingsFile(), messenger_);
  const QString name = QCoreApplication::applicationName();
  QCoreApplication::setApplicationName(QStringLiteral("probe"));
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), "probe");  // none of its own
  QCoreApplication::setApplicationName(name);
}

// The settings file cannot even be looked for when its folder cannot be made: the
// message says so, not that the file cannot be read.
TEST_F(SetupFormTest, AFolderThatCannotBeCreatedIsNamedAsTheProblem) {
  const std::filesystem::path folder = settingsFile().parent_path();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder.parent_path());
  writeBytes(folder, "a file in the folder's place");

  EXPECT_EQ(runSetup(testing::fakeCards(), settingsFile(), messenger_), 1);

  ASSERT_EQ(messenger_.messages.size(), 1u);
  const std::string text = messenger_.messages[0].text.toStdString();
  EXPECT_NE(text.find("The folder of the settings file\n" + folder.string() + "\ncannot be created: "),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("cannot be read"), std::string::npos) << text;
  EXPECT_EQ(readBytes(folder), "a file in the folder's place");
}

// The settings folder went away under the window (here: a file took its place),
// so nothing can be written: the user is told, and nothing breaks.
TEST_F(SetupFormTest, FailedWriteAtCloseIsReported) {
  openForm();
  std::filesystem::remove_all(settingsFile().parent_path());
  writeBytes(settingsFile().parent_path(), "not a folder");
  closeForm();
  ASSERT_EQ(messenger_.messages.size(), 1u);
  EXPECT_EQ(messenger_.messages[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(messenger_.messages[0].text.contains("could not be saved"));
  EXPECT_EQ(readBytes(settingsFile().parent_path()), "not a folder");
}

}  // namespace
}  // namespace mixotron::setup
