#include "platform/pcm_device.h"
#include "tests/sound/headless_sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace mixotron {
namespace {

using platform::PcmDevice;

class PcmDeviceTest : public testing::HeadlessSoundTest {};

// A short ring of numbered frames shows both that the device plays it round and
// round from its first frame and that it plays in real time (the file sink behind
// the capture would take it as fast as it could be written).
TEST_F(PcmDeviceTest, PlaysTheRingEndlesslyAtTheRateOfAClock) {
  constexpr int kRing = 4410;
  std::vector<int16_t> ring(2 * kRing);
  for (int i = 0; i < kRing; ++i) {
    ring[2 * i] = static_cast<int16_t>(i);
    ring[2 * i + 1] = static_cast<int16_t>(-i);
  }
  auto device = PcmDevice::open(PcmDevice::cardDeviceName(1));
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->prepare(ring.data(), kRing));
  EXPECT_EQ(device->playedFrames(), 0u);
  const auto start = std::chrono::steady_clock::now();
  device->start();
  testing::sleepSeconds(0.4);
  const uint64_t played = device->playedFrames();
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(device->keepsOwnTime());  // the null sink has no clock
  device.reset();

  EXPECT_GT(played, 0.3 * 44100);
  EXPECT_LE(played, elapsed * 44100 + 1);
  const std::vector<int16_t> fed = testing::readRawFrames(cardCapture(1));
  // Fed: what was played plus at most the device's buffer, and more than one lap.
  ASSERT_GT(fed.size() / 2, static_cast<size_t>(2 * kRing));
  EXPECT_LT(fed.size() / 2, static_cast<size_t>(elapsed * 44100) + 44100 / 10);
  for (size_t i = 0; i < fed.size() / 2; ++i) {
    ASSERT_EQ(fed[2 * i], static_cast<int16_t>(i % kRing)) << i;
    ASSERT_EQ(fed[2 * i + 1], static_cast<int16_t>(-static_cast<int>(i % kRing))) << i;
  }
}

TEST_F(PcmDeviceTest, DefaultAndCardsAreSeparateDevices) {
  std::vector<int16_t> ring(2 * 4410, 7);
  auto system = PcmDevice::open(PcmDevice::kDefaultDeviceName);
  auto card = PcmDevice::open(PcmDevice::cardDeviceName(0));
  ASSERT_TRUE(system && card);
  ASSERT_TRUE(system->prepare(ring.data(), 4410));
  ASSERT_TRUE(card->prepare(ring.data(), 4410));
  system->start();  // the card is prepared but not started: it plays nothing
  testing::sleepSeconds(0.1);
  system.reset();
  card.reset();
  EXPECT_GT(testing::readRawFrames(defaultCapture()).size(), 0u);
  EXPECT_EQ(testing::readRawFrames(cardCapture(0)).size(), 0u);
}

TEST_F(PcmDeviceTest, MissingDeviceDoesNotOpen) {
  EXPECT_EQ(PcmDevice::open("no_such_device"), nullptr);
  EXPECT_EQ(PcmDevice::open(PcmDevice::cardDeviceName(2)), nullptr);
}

TEST(PcmManualClockTest, PositionMovesOnlyByHand) {
  std::vector<int16_t> ring(2 * 1000);
  auto device = PcmDevice::openManualClock();
  ASSERT_TRUE(device->prepare(ring.data(), 1000));
  device->start();
  device->advance(300);
  device->advance(900);
  EXPECT_EQ(device->playedFrames(), 1200u);
}

}  // namespace
}  // namespace mixotron
