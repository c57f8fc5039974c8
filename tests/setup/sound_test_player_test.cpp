// The sound test on devices whose clock the test drives: exact about every frame
// each channel plays, and about when the clip ends.
#include "setup/sound_test_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "setup/test_clip.h"

namespace mixotron::setup {
namespace {

using platform::SoundDevice;

// Hands out manual-clock devices and remembers what each test asked for.
struct DeviceRequests {
  std::vector<std::optional<SoundDeviceId>> ids;
  std::vector<int> channels;
  int forcedChannels = 0;  // a device that offers this many whatever is asked
  bool refuse = false;

  SoundTestPlayer::DeviceOpener opener() {
    return [this](const std::optional<SoundDeviceId>& id, int wanted) {
      ids.push_back(id);
      channels.push_back(wanted);
      if (refuse) return std::unique_ptr<SoundDevice>();
      return SoundDevice::openManualClock(forcedChannels ? forcedChannels : wanted);
    };
  }
};

std::vector<int16_t> render(SoundDevice& device, int frames) {
  std::vector<int16_t> out(static_cast<size_t>(frames) * static_cast<size_t>(device.channels()));
  device.render(out.data(), frames);
  return out;
}

TEST(TestClipTest, IsAboutOneAndAHalfSecondsWithFullScalePeaksAndTwoDistinctChannels) {
  const std::span<const int16_t> samples = TestClip::samples();
  ASSERT_EQ(samples.size(), 66650u * 2);
  int peak = 0;
  for (int16_t sample : samples) peak = std::max(peak, std::abs(static_cast<int>(sample)));
  EXPECT_GE(peak, 32767);
  bool channelsDiffer = false;
  for (int frame = 0; frame < TestClip::kFrames; ++frame) {
    channelsDiffer |= TestClip::sample(frame, 0) != TestClip::sample(frame, 1);
  }
  EXPECT_TRUE(channelsDiffer);  // else a test could not tell a swapped pair
  // It ends in silence, so stopping after it clicks not.
  EXPECT_EQ(TestClip::sample(TestClip::kFrames - 1, 0), 0);
  EXPECT_EQ(TestClip::sample(TestClip::kFrames - 1, 1), 0);
}

// Each device channel carries exactly one channel of the clip, or nothing, and
// the clip plays once: what follows it is silence.
TEST(SoundTestPlayerTest, EachModePlaysTheClipOnceOnItsChannels) {
  struct Case {
    SoundTestMode mode;
    int deviceChannels;
    std::vector<int> clipChannelOf;  // per device channel; -1 for silence
  };
  const Case cases[] = {
      {SoundTestMode::stereo, 2, {0, 1}},
      {SoundTestMode::front3D, 4, {0, 1, -1, -1}},
      {SoundTestMode::rear3D, 4, {-1, -1, 0, 1}},
  };
  for (const Case& c : cases) {
    DeviceRequests requests;
    SoundTestPlayer player(requests.opener());
    ASSERT_TRUE(player.test(std::nullopt, c.mode));
    ASSERT_EQ(requests.channels, std::vector<int>{c.deviceChannels});
    const int tail = 3000;
    const std::vector<int16_t> heard = render(*player.device(), TestClip::kFrames + tail);
    for (int channel = 0; channel < c.deviceChannels; ++channel) {
      const int source = c.clipChannelOf[static_cast<size_t>(channel)];
      int wrong = 0;
      for (int frame = 0; frame < TestClip::kFrames + tail; ++frame) {
        const int16_t expected =
            source >= 0 && frame < TestClip::kFrames ? TestClip::sample(frame, source) : 0;
        wrong += heard[static_cast<size_t>(frame * c.deviceChannels + channel)] != expected;
      }
      EXPECT_EQ(wrong, 0) << "mode " << static_cast<int>(c.mode) << " channel " << channel;
    }
  }
}

TEST(SoundTestPlayerTest, ASecondTestStartsTheClipAgainOnItsOwnDevice) {
  DeviceRequests requests;
  SoundTestPlayer player(requests.opener());
  const SoundDeviceId card = platform::soundDeviceIdOf("USB Audio");
  ASSERT_TRUE(player.test(card, SoundTestMode::stereo));
  render(*player.device(), 20000);
  ASSERT_TRUE(player.test(std::nullopt, SoundTestMode::rear3D));
  EXPECT_EQ(requests.ids, (std::vector<std::optional<SoundDeviceId>>{card, std::nullopt}));
  ASSERT_EQ(player.device()->channels(), 4);
  const std::vector<int16_t> heard = render(*player.device(), 600);
  for (int frame = 0; frame < 600; ++frame) {
    ASSERT_EQ(heard[static_cast<size_t>(frame * 4 + 2)], TestClip::sample(frame, 0)) << frame;
  }
  player.release();
  EXPECT_EQ(player.device(), nullptr);
}

// A device that cannot be opened, or one without the rear speakers a rear test
// needs, fails the test and leaves no device behind.
TEST(SoundTestPlayerTest, FailureLeavesNoDevice) {
  DeviceRequests refused;
  refused.refuse = true;
  SoundTestPlayer refusing(refused.opener());
  EXPECT_FALSE(refusing.test(std::nullopt, SoundTestMode::stereo));
  EXPECT_EQ(refusing.device(), nullptr);

  DeviceRequests stereoOnly;
  stereoOnly.forcedChannels = 2;
  SoundTestPlayer player(stereoOnly.opener());
  ASSERT_TRUE(player.test(std::nullopt, SoundTestMode::stereo));
  EXPECT_FALSE(player.test(std::nullopt, SoundTestMode::rear3D));
  EXPECT_EQ(player.device(), nullptr);
}

}  // namespace
}  // namespace mixotron::setup
