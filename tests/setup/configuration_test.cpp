// The five configurations, what the window shows for each state of its flags, and
// which output each Test button of the 3D panel plays.
#include <gtest/gtest.h>

#include <string>

#include "setup/configuration_view.h"
#include "setup/hardware_configuration.h"
#include "setup/sound_test_routing.h"

namespace mixotron::setup {
namespace {

ConfigurationFlags hardware(bool use3DCard, bool useTwoCards, bool useMixTable) {
  ConfigurationFlags flags;
  flags.use3DCard = use3DCard;
  flags.useTwoCards = useTwoCards;
  flags.useMixTable = useMixTable;
  return flags;
}

// Every button's flags lead back to that button, whatever the other flags say, and
// a button sets the three hardware flags only.
TEST(HardwareConfigurationTest, EachButtonsFlagsSelectThatButtonAgain) {
  for (int i = 0; i < kHardwareConfigurationCount; ++i) {
    ConfigurationFlags flags = hardware(true, true, true);  // anything before the click
    flags.swap3DOutput = true;
    flags.useDirectSound = false;
    kHardwareConfigurations[static_cast<size_t>(i)].applyTo(flags);
    EXPECT_EQ(HardwareConfiguration::indexOf(flags), i) << kHardwareConfigurations[i].hint;
    EXPECT_TRUE(flags.swap3DOutput);
    EXPECT_FALSE(flags.useDirectSound);
  }
}

TEST(HardwareConfigurationTest, CombinationsOutsideTheTableSelectNoButton) {
  struct Case {
    bool use3DCard, useTwoCards, useMixTable;
  };
  const Case invalid[] = {{true, true, false}, {true, true, true}, {false, false, true}};
  for (const Case& c : invalid) {
    EXPECT_EQ(HardwareConfiguration::indexOf(hardware(c.use3DCard, c.useTwoCards, c.useMixTable)),
              std::nullopt)
        << c.use3DCard << c.useTwoCards << c.useMixTable;
  }
}

TEST(ConfigurationViewTest, PanelsFollowTheCardFlags) {
  struct Case {
    ConfigurationFlags flags;
    bool panel1, panel2, panel3;
  };
  const Case cases[] = {
      {hardware(false, false, false), true, false, false},
      {hardware(true, false, true), false, true, false},
      {hardware(false, true, false), false, false, true},
      // After an invalid start both card panels show until a button is clicked.
      {hardware(true, true, false), false, true, true},
      {hardware(false, false, true), true, false, false},
  };
  for (const Case& c : cases) {
    const ConfigurationView view = ConfigurationView::of(c.flags);
    EXPECT_EQ(view.panel1, c.panel1);
    EXPECT_EQ(view.panel2, c.panel2);
    EXPECT_EQ(view.panel3, c.panel3);
  }
}

TEST(ConfigurationViewTest, CaptionsNameTheOutputsByMixTableAndSwap) {
  struct Case {
    bool mixTable, swap;
    const char *label1, *label2, *label3, *label11;
  };
  const Case cases[] = {
      {false, false, "Main output = Rear output", "Headset output = Front output",
       "Sound card for the Main output", "Sound card for the Headset output"},
      {false, true, "Main output = Front output", "Headset output = Rear output",
       "Sound card for the Main output", "Sound card for the Headset output"},
      {true, false, "Left Channel = Rear output", "Right Channel = Front output",
       "Sound card for the Left channel", "Sound card for the Right channel"},
      {true, true, "Left Channel = Front output", "Right Channel = Rear output",
       "Sound card for the Left channel", "Sound card for the Right channel"},
  };
  for (const Case& c : cases) {
    ConfigurationFlags flags = hardware(true, false, c.mixTable);
    flags.swap3DOutput = c.swap;
    const ConfigurationView view = ConfigurationView::of(flags);
    EXPECT_EQ(view.label1, c.label1);
    EXPECT_EQ(view.label2, c.label2);
    EXPECT_EQ(view.label3, c.label3);
    EXPECT_EQ(view.label11, c.label11);
  }
}

// The Test button beside a caption plays the output the caption names.
TEST(SoundTestRoutingTest, EachCaptionsTestButtonPlaysTheOutputItNames) {
  for (bool swap : {false, true}) {
    ConfigurationFlags flags = hardware(true, false, false);
    flags.swap3DOutput = swap;
    const ConfigurationView view = ConfigurationView::of(flags);
    const std::string captions[2] = {view.label1, view.label2};
    for (bool first : {true, false}) {
      const std::string& caption = captions[first ? 0 : 1];
      const bool namesFront = caption.ends_with("Front output");
      const SoundTestMode mode = SoundTestRouting::modeOfOutput(first, swap);
      EXPECT_EQ(mode, namesFront ? SoundTestMode::front3D : SoundTestMode::rear3D)
          << caption << " swap " << swap;
    }
  }
  // With the swap off, the rear output is tested by the first button.
  EXPECT_EQ(SoundTestRouting::modeOfOutput(true, false), SoundTestMode::rear3D);
}

}  // namespace
}  // namespace mixotron::setup
