#include "mixer/output/audio_engine.h"
#include "mixer/output/shared_wave_out.h"
#include "mixer/output/sound_failure_messages.h"
#include "mixer/output/stereo_buffer_output.h"
#include "mixer/output/wave_out_device_output.h"
#include "mixer/output/wave_out_share_output.h"
#include "platform/pcm_device.h"
#include "tests/deck/deck_rig.h"
#include "tests/sound/headless_sound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Faults a DJ would hear from the outputs: the start of a deck cut on a direct
// card, the headphones leaking to the audience on a two-channel "3D" device or a
// card opened twice, a stalled device that freezes a deck without a word.

namespace mixotron {
namespace {

using platform::PcmDevice;
using platform::SoundDevice;

// Frames no silence could pass for: frame i is (7 (i + 1), -7 (i + 1)).
std::vector<int16_t> rampFrames(int frames) {
  std::vector<int16_t> samples;
  for (int i = 0; i < frames; ++i) {
    samples.push_back(static_cast<int16_t>(7 * (i + 1)));
    samples.push_back(static_cast<int16_t>(-7 * (i + 1)));
  }
  return samples;
}

size_t firstSoundingFrame(const std::vector<int16_t>& samples) {
  for (size_t i = 0; i + 1 < samples.size(); i += 2) {
    if (samples[i] != 0 || samples[i + 1] != 0) return i / 2;
  }
  return samples.size() / 2;
}

class FirstFramesTest : public testing::HeadlessSoundTest {};

// A deck that starts while its card has been playing silence for a while: the
// card's capture holds every frame the deck wrote, from its first. (Writing at the
// card's played position lost what the feeder had already taken, 35-40 ms.)
TEST_F(FirstFramesTest, DeckStartOnADirectCardIsHeardFromItsFirstFrame) {
  constexpr int kFrames = 2000;
  const std::vector<int16_t> ramp = rampFrames(kFrames);
  {
    std::string fatal;
    WaveOutDeviceOutput output(PcmDevice::open(PcmDevice::cardDeviceName(1)), fatal);
    ASSERT_EQ(fatal, "");
    ASSERT_TRUE(output.start());
    testing::sleepSeconds(0.2);
    output.poll();  // a deck's step as it starts: poll, forget, write
    output.reset();
    output.write(ramp.data(), kFrames);
    testing::sleepSeconds(0.25);
  }
  const std::vector<int16_t> heard = testing::readRawFrames(cardCapture(1));
  const size_t first = firstSoundingFrame(heard);
  ASSERT_GE(heard.size() / 2, first + kFrames);
  const std::vector<int16_t> start(heard.begin() + static_cast<ptrdiff_t>(2 * first),
                                   heard.begin() + static_cast<ptrdiff_t>(2 * (first + kFrames)));
  EXPECT_EQ(start, ramp) << "first frame heard: " << start[0] << " " << start[1];
}

// The same on the one card both decks share, where each is heard at half amplitude.
TEST_F(FirstFramesTest, DeckStartOnTheSharedCardIsHeardFromItsFirstFrame) {
  constexpr int kFrames = 2000;
  const std::vector<int16_t> ramp = rampFrames(kFrames);
  {
    std::string fatal;
    SharedWaveOut shared(PcmDevice::open(PcmDevice::kDefaultDeviceName), fatal);
    WaveOutShareOutput deck(shared, 0, fatal);
    ASSERT_EQ(fatal, "");
    shared.start();
    ASSERT_TRUE(deck.start());
    testing::sleepSeconds(0.2);
    deck.poll();
    deck.reset();
    deck.write(ramp.data(), kFrames);
    testing::sleepSeconds(0.25);
  }
  const std::vector<int16_t> heard = testing::readRawFrames(defaultCapture());
  const size_t first = firstSoundingFrame(heard);
  ASSERT_GE(heard.size() / 2, first + kFrames);
  for (int i = 0; i < kFrames; ++i) {
    ASSERT_EQ(heard[2 * (first + i)], ramp[2 * i] / 2) << i;
    ASSERT_EQ(heard[2 * (first + i) + 1], ramp[2 * i + 1] / 2) << i;
  }
}

// The sound server's answer for the channels of a device, set by each case.
std::atomic<int> serverChannels{0};
int fakeChannelQuery(const std::string&) { return serverChannels.load(); }

class DeviceChannelsTest : public testing::HeadlessSoundTest {
 protected:
  void TearDown() override {
    SoundDevice::replaceChannelQuery(nullptr);
    HeadlessSoundTest::TearDown();
  }
};

// Four channels on a device that has two would be folded by the server: the rear
// pair (the headphones) would reach the room. Only a device with the channels opens;
// a server that does not say is trusted as before.
TEST_F(DeviceChannelsTest, FourChannelsOpenOnlyOnADeviceThatHasThem) {
  struct Case {
    int present;
    int asked;
    bool opens;
  };
  const Case cases[] = {{2, 4, false}, {2, 2, true}, {4, 4, true}, {6, 4, true}, {0, 4, true}};
  SoundDevice::replaceChannelQuery(&fakeChannelQuery);
  for (const Case& c : cases) {
    serverChannels = c.present;
    SoundDevice::OpenError error = SoundDevice::OpenError::kNone;
    auto device = SoundDevice::open(std::nullopt, c.asked, error);
    EXPECT_EQ(device != nullptr, c.opens) << c.present << " present, " << c.asked << " asked";
    EXPECT_EQ(error, c.opens ? SoundDevice::OpenError::kNone
                             : SoundDevice::OpenError::kTooFewChannels);
  }
}

TEST_F(DeviceChannelsTest, ThreeDCardConfigurationsRefuseATwoChannelDevice) {
  SoundDevice::replaceChannelQuery(&fakeChannelQuery);
  serverChannels = 2;
  for (bool mixTable : {false, true}) {
    Settings settings;
    settings.use3DCard = true;
    settings.useMixTable = mixTable;
    settings.headphoneOutput = !mixTable;
    testing::RecordingHost host;
    std::string fatal;
    AudioEngine engine(settings, host, nullptr, fatal);
    EXPECT_EQ(fatal, kNotA3DCardMessage);
    EXPECT_EQ(engine.firstDevice(), nullptr);
  }
}

// Two-card set-ups whose cards are one device (no card chosen twice: the default
// device twice) refuse to start instead of sending the headphones to the master.
TEST_F(DeviceChannelsTest, TwoCardSetUpsRefuseOneCardTwice) {
  for (bool mixTable : {false, true}) {
    Settings settings;
    settings.useTwoCards = true;
    settings.useMixTable = mixTable;
    settings.headphoneOutput = !mixTable;
    testing::RecordingHost host;
    std::string fatal;
    AudioEngine engine(settings, host, nullptr, fatal);
    EXPECT_EQ(fatal, kSameCardTwiceMessage) << mixTable;
    EXPECT_FALSE(engine.engineRunning());
  }
}

class StalledDeviceTest : public testing::HeadlessSoundTest {
 protected:
  void TearDown() override {
    SoundDevice::setStallLimit(0);
    HeadlessSoundTest::TearDown();
  }
};

// A device whose sound thread stops taking audio, without the server saying it
// stopped (here: the thread held at the mixing lock): past the stall limit it is
// lost, so the deck on it stops and shows the lost-device notice.
TEST_F(StalledDeviceTest, StalledSoundThreadMakesTheDeviceLost) {
  SoundDevice::setStallLimit(0.5);
  SoundDevice::OpenError error = SoundDevice::OpenError::kNone;
  auto device = SoundDevice::open(std::nullopt, 2, error);
  ASSERT_NE(device, nullptr);
  std::string fatal;
  StereoBufferOutput output(*device, fatal);
  ASSERT_TRUE(output.start());
  testing::sleepSeconds(0.7);  // longer than the limit, but the device is playing
  output.poll();
  EXPECT_FALSE(output.deviceLost());
  {
    SoundDevice::MixingHold stall(*device);
    EXPECT_TRUE(testing::waitFor([&] { return device->lost(); }, 3.0));
  }
  // Lost for good: a device that stalled once is not trusted with a deck again.
  testing::sleepSeconds(0.1);
  EXPECT_TRUE(device->lost());
  output.poll();
  EXPECT_TRUE(output.deviceLost());
}

// Pacing by the system clock is a mode the tests' silent sinks ask for; a card
// opened without it keeps its own time, whatever it does in its first second.
TEST_F(FirstFramesTest, OnlyTheTestModePacesACardByTheSystemClock) {
  auto paced = PcmDevice::open(PcmDevice::cardDeviceName(0));
  ASSERT_NE(paced, nullptr);
  EXPECT_FALSE(paced->keepsOwnTime());
  unsetenv(PcmDevice::kSystemClockTestVariable);
  auto real = PcmDevice::open(PcmDevice::cardDeviceName(1));
  ASSERT_NE(real, nullptr);
  EXPECT_TRUE(real->keepsOwnTime());
}

}  // namespace
}  // namespace mixotron
