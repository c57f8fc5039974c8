// The Test buttons on real devices, headless: SDL's disk driver plays in real
// time, and a listener hears what each device channel carries.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <algorithm>

#include "setup/setup_form.h"
#include "setup/test_clip.h"
#include "tests/setup/setup_window_support.h"

namespace mixotron::setup {
namespace {

using mixotron::testing::CaptureListener;

// The first frame in which any channel sounds.
size_t firstSoundingFrame(const std::vector<int16_t>& samples, int channels) {
  const auto sound = std::find_if(samples.begin(), samples.end(), [](int16_t s) { return s != 0; });
  return static_cast<size_t>(sound - samples.begin()) / static_cast<size_t>(channels);
}

struct ButtonCase {
  const char* name;
  std::string settingsLines;
  QPushButton* SetupForm::*button;
  bool swap;
  int deviceChannels;
  std::vector<int> clipChannelOf;  // per device channel; -1 for silence
};

void PrintTo(const ButtonCase& c, std::ostream* out) { *out << c.name; }

class SoundTestWindowTest : public testing::SetupWindowTest,
                            public ::testing::WithParamInterface<ButtonCase> {};

// Each Test button plays the clip on the channels its caption names, exactly, and
// nowhere else; the 3D ones on a four-speaker device.
TEST_P(SoundTestWindowTest, ClipIsHeardOnTheChannelsTheButtonAddresses) {
  const ButtonCase& c = GetParam();
  storeSettings(c.settingsLines);
  SetupForm& window = openForm(DeviceList::fromSoundServer());
  ASSERT_GE(window.devices().size(), 2);
  // The sound server's device by its identifier, for the lists of every panel.
  for (QComboBox* list : {window.ComboBox1, window.ComboBox2, window.ComboBox3, window.ComboBox4}) {
    choose(list, 1);
  }
  if (c.swap) window.Button1->click();

  CaptureListener listener(44100, 4);
  listener.record();
  window.testPlayer().setPlaybackListener(&listener);
  (window.*c.button)->click();
  ASSERT_TRUE(messenger_.messages.empty()) << messenger_.messages[0].text.toStdString();
  ASSERT_NE(window.testPlayer().device(), nullptr);
  EXPECT_EQ(window.testPlayer().device()->channels(), c.deviceChannels);
  ASSERT_TRUE(mixotron::testing::waitFor([&] { return listener.frames() >= 22050; }));
  listener.stop();
  window.testPlayer().setPlaybackListener(nullptr);

  const std::vector<int16_t> heard = listener.samples();
  const int channels = listener.channels();
  ASSERT_EQ(channels, c.deviceChannels);
  const std::vector<int16_t> clip(TestClip::samples().begin(), TestClip::samples().end());
  const size_t heardStart = firstSoundingFrame(heard, channels);
  const size_t clipStart = firstSoundingFrame(clip, TestClip::kChannels);
  ASSERT_LT(heardStart + 8820, static_cast<size_t>(listener.frames()));
  for (int channel = 0; channel < channels; ++channel) {
    const int source = c.clipChannelOf[static_cast<size_t>(channel)];
    int wrong = 0;
    for (size_t i = 0; i < 8820; ++i) {  // 0.2 s
      const int16_t expected =
          source < 0 ? 0 : TestClip::sample(static_cast<int>(clipStart + i), source);
      wrong +=
          heard[(heardStart + i) * static_cast<size_t>(channels) + static_cast<size_t>(channel)] !=
          expected;
    }
    EXPECT_EQ(wrong, 0) << "channel " << channel;
  }
}

const std::string k3DCard = "\"Use 3D card\"=dword:00000001\n";

INSTANTIATE_TEST_SUITE_P(
    Buttons, SoundTestWindowTest,
    ::testing::Values(
        ButtonCase{"OneCardStereo", "", &SetupForm::BitBtn1, false, 2, {0, 1}},
        ButtonCase{"HeadsetCardStereo",
                   "\"Use two cards\"=dword:00000001\n",
                   &SetupForm::BitBtn5,
                   false,
                   2,
                   {0, 1}},
        ButtonCase{"FirstOutputIsRear", k3DCard, &SetupForm::BitBtn2, false, 4, {-1, -1, 0, 1}},
        ButtonCase{"SecondOutputIsFront", k3DCard, &SetupForm::BitBtn3, false, 4, {0, 1, -1, -1}},
        ButtonCase{
            "FirstOutputSwappedIsFront", k3DCard, &SetupForm::BitBtn2, true, 4, {0, 1, -1, -1}}),
    [](const ::testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

class SoundTestFailureTest : public testing::SetupWindowTest {};

TEST_F(SoundTestFailureTest, CardTheServerDoesNotHaveIsImpossibleToUse) {
  SetupForm& window = openForm(testing::fakeCards());
  choose(window.ComboBox2, 2);
  window.BitBtn1->click();
  ASSERT_EQ(messenger_.messages.size(), 1u);
  EXPECT_EQ(messenger_.messages[0].caption, "Error");
  EXPECT_EQ(messenger_.messages[0].text, "Impossible to use this sound card");
  EXPECT_EQ(messenger_.messages[0].icon, QMessageBox::NoIcon);
  EXPECT_EQ(window.testPlayer().device(), nullptr);
  EXPECT_EQ(window.ComboBox2->currentIndex(), 2);  // the choice stays
}

TEST_F(SoundTestFailureTest, ClosingTheWindowStopsTheTest) {
  SetupForm& window = openForm(DeviceList::fromSoundServer());
  window.BitBtn1->click();
  ASSERT_NE(window.testPlayer().device(), nullptr);
  closeForm();
  EXPECT_EQ(window.testPlayer().device(), nullptr);
  EXPECT_TRUE(messenger_.messages.empty());
}

}  // namespace
}  // namespace mixotron::setup
