#include "platform/sha1.h"
#include "platform/sound_device.h"
#include "platform/sound_device_list.h"
#include "tests/sound/headless_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace mixotron {
namespace {

using platform::LockedRange;
using platform::SoundBuffer;
using platform::SoundDevice;

constexpr int kFrames = 4096;

// Writes `frames` copies of `samples` (one frame) at `start` through a lock.
void fill(SoundBuffer& buffer, int start, int frames, std::vector<int16_t> samples) {
  LockedRange range;
  ASSERT_TRUE(buffer.lock(start, frames, range));
  for (int i = 0; i < frames; ++i) range.storeFrame(i, samples.data());
  buffer.unlock(range);
}

std::vector<int16_t> render(SoundDevice& device, int frames) {
  std::vector<int16_t> out(static_cast<size_t>(frames) * device.channels());
  device.render(out.data(), frames);
  return out;
}

std::string hex(const std::array<uint8_t, 20>& digest) {
  std::string text;
  char pair[3];
  for (uint8_t byte : digest) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

TEST(Sha1Test, MatchesPublishedDigests) {
  // Lengths around the 55/56/64-byte padding boundaries are where a digest breaks.
  EXPECT_EQ(hex(platform::sha1("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(hex(platform::sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(hex(platform::sha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  EXPECT_EQ(hex(platform::sha1(std::string(64, 'a'))), "0098ba824b5c16427bd7a1122a5a442a25ec644d");
  EXPECT_EQ(hex(platform::sha1(std::string(1000000, 'a'))),
            "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(SoundDeviceListTest, IdentifierIsTheFirstSixteenBytesOfTheNameDigest) {
  const platform::SoundDeviceId id = platform::soundDeviceIdOf("abc");
  const std::array<uint8_t, 16> expected = {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a,
                                            0xba, 0x3e, 0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c};
  EXPECT_EQ(id, expected);
}

TEST(SoundBufferTest, PlayingBuffersAreMixedWithClippingAndCursorsFollowTheDevice) {
  auto device = SoundDevice::openManualClock(2);
  SoundBuffer* loud = device->createBuffer(kFrames, 2, 0);
  SoundBuffer* other = device->createBuffer(kFrames, 2, 0);
  SoundBuffer* stopped = device->createBuffer(kFrames, 2, 0);
  ASSERT_TRUE(loud && other && stopped);
  fill(*loud, 0, kFrames, {30000, -1000});
  fill(*other, 0, kFrames, {10000, -32000});
  fill(*stopped, 0, kFrames, {5, 5});
  ASSERT_TRUE(loud->play());
  ASSERT_TRUE(other->play());

  std::vector<int16_t> out = render(*device, 600);
  EXPECT_EQ(out[0], 32767);   // 40000 clipped
  EXPECT_EQ(out[1], -32768);  // -33000 clipped
  int playCursor = -1;
  int writeCursor = -1;
  ASSERT_TRUE(loud->currentPosition(playCursor, writeCursor));
  // The device took 512 then 88 frames: the last piece is what plays next.
  EXPECT_EQ(playCursor, 512);
  EXPECT_EQ(writeCursor, 600);
  ASSERT_TRUE(stopped->currentPosition(playCursor, writeCursor));
  EXPECT_EQ(writeCursor, 0);  // a stopped buffer does not move
}

TEST(SoundBufferTest, VolumeIsAGainInHundredthsOfADecibelAndTheBottomIsSilence) {
  struct Case {
    int volume;
    int16_t expected;
  };
  // 16000 * 10^(volume / 2000), truncated toward minus infinity by the mix.
  const Case cases[] = {{0, 16000}, {-600, 8019}, {-2000, 1600}, {-5906, 17},
                        {-9999, 0}, {-10000, 0},  {-20000, 0},   {500, 16000}};
  for (const Case& c : cases) {
    auto device = SoundDevice::openManualClock(2);
    SoundBuffer* buffer = device->createBuffer(kFrames, 2, 0);
    fill(*buffer, 0, kFrames, {16000, -16000});
    buffer->setVolume(c.volume);
    buffer->play();
    std::vector<int16_t> out = render(*device, 4);
    EXPECT_NEAR(out[0], c.expected, 1) << "volume " << c.volume;
    if (c.volume <= SoundBuffer::kSilentVolume) {
      EXPECT_EQ(out[1], 0) << "volume " << c.volume;
    }
  }
}

TEST(SoundBufferTest, LockSplitsARangeThatWrapsAndTheDevicePlaysRoundTheEnd) {
  auto device = SoundDevice::openManualClock(2);
  SoundBuffer* buffer = device->createBuffer(kFrames, 2, 0);
  LockedRange range;
  EXPECT_FALSE(buffer->lock(0, kFrames + 1, range));
  EXPECT_FALSE(buffer->lock(kFrames, 1, range));
  ASSERT_TRUE(buffer->lock(kFrames - 3, 5, range));
  EXPECT_EQ(range.firstFrames, 3);
  EXPECT_EQ(range.secondFrames, 2);
  for (int i = 0; i < 5; ++i) {
    const int16_t frame[2] = {static_cast<int16_t>(i + 1), static_cast<int16_t>(-(i + 1))};
    range.storeFrame(i, frame);
  }
  buffer->unlock(range);
  buffer->play();
  render(*device, kFrames - 3);
  std::vector<int16_t> out = render(*device, 5);
  EXPECT_EQ(out, (std::vector<int16_t>{1, -1, 2, -2, 3, -3, 4, -4, 5, -5}));
  int playCursor = 0;
  int writeCursor = 0;
  buffer->currentPosition(playCursor, writeCursor);
  EXPECT_EQ(writeCursor, 2);
}

TEST(SoundBufferTest, MonoBuffersFeedTheirOwnChannelOfAFourSpeakerDevice) {
  auto device = SoundDevice::openManualClock(4);
  const int16_t values[4] = {100, 200, 300, 400};
  for (int channel = 0; channel < 4; ++channel) {
    SoundBuffer* buffer = device->createBuffer(kFrames, 1, channel);
    ASSERT_NE(buffer, nullptr);
    fill(*buffer, 0, kFrames, {values[channel]});
    buffer->play();
  }
  EXPECT_EQ(render(*device, 1), (std::vector<int16_t>{100, 200, 300, 400}));
  // A stereo device has no rear channels, and a stereo buffer needs two channels.
  auto stereo = SoundDevice::openManualClock(2);
  EXPECT_EQ(stereo->createBuffer(kFrames, 1, SoundDevice::kRearLeft), nullptr);
  EXPECT_EQ(stereo->createBuffer(kFrames, 2, 1), nullptr);
}

class RealSoundDeviceTest : public testing::HeadlessSoundTest {};

// What the listener sees is what SDL's disk driver writes: the capture hook the
// engine tests rely on shows what leaves the device.
TEST_F(RealSoundDeviceTest, ListenerHearsExactlyWhatTheDeviceWrites) {
  SoundDevice::OpenError error = SoundDevice::OpenError::kNone;
  auto device = SoundDevice::open(std::nullopt, 2, error);
  ASSERT_NE(device, nullptr) << static_cast<int>(error);
  testing::CaptureListener listener(44100, 2);
  listener.record();
  device->setPlaybackListener(&listener);
  SoundBuffer* buffer = device->createBuffer(8192, 2, 0);
  LockedRange range;
  ASSERT_TRUE(buffer->lock(0, 8192, range));
  for (int i = 0; i < 8192; ++i) {
    const int16_t frame[2] = {static_cast<int16_t>(i), static_cast<int16_t>(-i)};
    range.storeFrame(i, frame);
  }
  buffer->unlock(range);
  {
    SoundDevice::MixingHold hold(*device);
    buffer->play();
  }
  ASSERT_TRUE(testing::waitFor([&] { return listener.frames() >= 10000; }));
  device->setPlaybackListener(nullptr);
  device.reset();
  listener.stop();

  const std::vector<int16_t> written = testing::readRawFrames(tempDir() / "sdl.raw");
  const std::vector<int16_t> heard = listener.samples();
  // The buffer started while the device played silence: compare from its first
  // frame that is not (the frame numbered 1), then check that it loops on.
  auto firstSound = [](const std::vector<int16_t>& samples) {
    return static_cast<size_t>(
        std::find_if(samples.begin(), samples.end(), [](int16_t sample) { return sample != 0; }) -
        samples.begin());
  };
  const size_t heardStart = firstSound(heard);
  const size_t writtenStart = firstSound(written);
  ASSERT_LT(heardStart, heard.size());
  ASSERT_LT(writtenStart, written.size());
  const size_t length = std::min(heard.size() - heardStart, written.size() - writtenStart);
  ASSERT_GT(length, 2u * 8192);
  EXPECT_TRUE(std::equal(heard.begin() + static_cast<ptrdiff_t>(heardStart),
                         heard.begin() + static_cast<ptrdiff_t>(heardStart + length),
                         written.begin() + static_cast<ptrdiff_t>(writtenStart)));
  for (size_t i = 0; i < length / 2; ++i) {
    ASSERT_EQ(heard[heardStart + 2 * i], static_cast<int16_t>((i + 1) % 8192)) << i;
  }
}

TEST_F(RealSoundDeviceTest, UnknownIdentifierOrUnwritableDeviceCannotBeOpened) {
  SoundDevice::OpenError error = SoundDevice::OpenError::kNone;
  EXPECT_EQ(SoundDevice::open(platform::soundDeviceIdOf("no such card"), 2, error), nullptr);
  EXPECT_EQ(error, SoundDevice::OpenError::kDriverFailure);

  setenv("SDL_DISKAUDIOFILE", (tempDir() / "missing" / "sdl.raw").c_str(), 1);
  EXPECT_EQ(SoundDevice::open(std::nullopt, 2, error), nullptr);
  EXPECT_EQ(error, SoundDevice::OpenError::kDriverFailure);
}

TEST_F(RealSoundDeviceTest, ListedDevicesOpenByTheirIdentifier) {
  const std::vector<platform::SoundDeviceEntry> devices = platform::listSoundDevices();
  ASSERT_FALSE(devices.empty());
  SoundDevice::OpenError error = SoundDevice::OpenError::kNone;
  auto device = SoundDevice::open(devices.front().id, 4, error);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->name(), devices.front().name);
  EXPECT_EQ(device->channels(), 4);
}

}  // namespace
}  // namespace mixotron
