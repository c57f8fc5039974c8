// What the mixer makes of what the configuration window wrote: the window closes,
// then the mixer's own settings reading and audio engine run on the same file.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QToolButton>

#include "common/settings.h"
#include "mixer/output/audio_engine.h"
#include "setup/setup_form.h"
#include "tests/deck/deck_rig.h"
#include "tests/setup/setup_window_support.h"

namespace mixotron::setup {
namespace {

class MixerHandoverTest : public testing::SetupWindowTest {
 protected:
  // Clicks configuration `index`, closes the window and loads what it wrote.
  Settings configureAndLoad(int index, DeviceList devices = testing::fakeCards()) {
    SetupForm& window = openForm(std::move(devices));
    window.SpeedButtons[static_cast<size_t>(index)]->click();
    closeForm();
    Settings settings;
    std::string fatal;
    EXPECT_TRUE(settings.load(fatal)) << fatal;
    return settings;
  }
};

// Each button gives the mixer the configuration of the same hardware. The window
// writes the swap as 0, so the mixer's master is on the rear pair of a 3D card.
TEST_F(MixerHandoverTest, EachButtonGivesTheMixerTheMatchingConfiguration) {
  const int configurations[5] = {7, 1, 5, 2, 6};
  const bool headphones[5] = {false, true, true, false, false};
  for (int index = 0; index < 5; ++index) {
    const Settings settings = configureAndLoad(index);
    EXPECT_EQ(AudioEngine::configurationFor(settings), configurations[index]) << index;
    EXPECT_EQ(settings.headphoneOutput, headphones[index]) << index;
    EXPECT_FALSE(settings.swap3DOutput);
    EXPECT_FALSE(settings.useWaveOut);
    EXPECT_FALSE(settings.useGdi);
  }
}

// The card chosen in the window is the one the mixer's audio engine opens, with
// the four speakers of a 3D card.
TEST_F(MixerHandoverTest, MixerOpensTheCardChosenInTheWindow) {
  SetupForm& window = openForm(DeviceList::fromSoundServer());
  ASSERT_GE(window.devices().size(), 2);
  const std::string cardName = window.devices().entries()[1].description;
  window.SpeedButtons[3]->click();  // a 3D card and a mixing table
  choose(window.ComboBox3, 1);
  closeForm();

  Settings settings;
  std::string fatal;
  ASSERT_TRUE(settings.load(fatal)) << fatal;
  ASSERT_TRUE(settings.soundCardGuid);
  mixotron::testing::RecordingHost host;
  AudioEngine engine(settings, host, nullptr, fatal);
  ASSERT_EQ(fatal, "");
  EXPECT_EQ(engine.configuration(), 2);
  ASSERT_NE(engine.firstDevice(), nullptr);
  EXPECT_EQ(engine.firstDevice()->name(), cardName);
  EXPECT_EQ(engine.firstDevice()->channels(), 4);
  EXPECT_TRUE(engine.engineRunning());
}

}  // namespace
}  // namespace mixotron::setup
