// The learn window in a started mixer: F7 opens it, it shows the damaged lines of
// the mappings by file and line, and a control moved for a picked action is saved
// to the user's mapping and read back at once.
#include "mixer/app/main_window.h"
#include "mixer/app/mixer_app.h"
#include "mixer/surface/midi_learn_window.h"
#include "mixer/surface/midi_mapping_files.h"
#include "tests/midi/midi_bytes.h"
#include "tests/shell/recording_mixer.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>
#include <memory>

namespace mixotron {
namespace {

namespace fs = std::filesystem;
constexpr int kVirtualKeyF7 = 118;

class MidiLearnWindowTest : public testing::IsolatedTest {
 protected:
  void SetUp() override {
    IsolatedTest::SetUp();
    testing::writeMixerSettings(tempDir() / "config", testing::kWindowedSettings);
    fs::create_directories(userMidiMappingFolder());
    writeBytes(userMidiMappingFolder() / "mine.map", "note 1 11 play 0 led\ncc 1 7 levle 0\n");
    app_ = std::make_unique<MixerApp>(fatal_, dialogs_);
    window_ = std::make_unique<MainWindow>(*app_);
    ASSERT_EQ(app_->onCreate(window_.get()), 0) << fatal_;
  }

  void TearDown() override {
    if (app_ && !app_->quitRequested) app_->onWindowDestroyed();
    window_.reset();
    app_.reset();
    IsolatedTest::TearDown();
  }

  MidiLearnWindow* openWithF7() {
    EXPECT_TRUE(app_->onKeyDown(kVirtualKeyF7));
    return window_->findChild<MidiLearnWindow*>();
  }

  std::string fatal_;
  testing::ScriptedDialogs dialogs_;
  std::unique_ptr<MixerApp> app_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(MidiLearnWindowTest, F7ShowsTheDamagedLinesByFileAndLine) {
  const std::string expected = (userMidiMappingFolder() / "mine.map").string() + ":2: unknown action \"levle\"";
  ASSERT_EQ(app_->midiControllers->mappingErrors(), std::vector<std::string>{expected});
  MidiLearnWindow* learn = openWithF7();
  ASSERT_NE(learn, nullptr);
  EXPECT_TRUE(learn->isVisible());
  EXPECT_TRUE(learn->errorText().contains(QString::fromStdString(expected)));
}

TEST_F(MidiLearnWindowTest, AMovedControlIsSavedForThePickedActionAndDeck) {
  MidiLearnWindow* learn = openWithF7();
  ASSERT_NE(learn, nullptr);
  const QList<QListWidgetItem*> pitch = learn->actionList()->findItems("pitch", Qt::MatchExactly);
  ASSERT_EQ(pitch.size(), 1);
  learn->actionList()->setCurrentItem(pitch.front());
  learn->deckBox()->setCurrentIndex(1);
  EXPECT_FALSE(learn->saveButton()->isEnabled());
  for (const MidiMessage& m : testing::parseAll("B1 0D 40 2D 00 0D 41 2D 10")) learn->observe(m);
  EXPECT_EQ(learn->learntLine(), "cc 2 13 pitch 1 14bit soft-takeover");
  learn->saveButton()->click();
  EXPECT_TRUE(learn->statusText().startsWith("Saved"));
  EXPECT_EQ(readBytes(userMidiMappingFolder() / "learned.map").find("cc 2 13 pitch 1 14bit soft-takeover\n") !=
                std::string::npos,
            true);
  // The damaged line of the other file is still reported after the reload.
  EXPECT_EQ(app_->midiControllers->mappingErrors().size(), 1u);
}

}  // namespace
}  // namespace mixotron
