#include "mixer/output/shared_wave_out.h"
#include "mixer/output/sound_failure_messages.h"
#include "mixer/output/wave_out_device_output.h"
#include "mixer/output/wave_out_share_output.h"
#include "platform/pcm_device.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mixotron {
namespace {

using platform::PcmDevice;

constexpr int kRing = SoundOutput::kRingFrames;

std::vector<int16_t> numberedFrames(int count, int first = 1) {
  std::vector<int16_t> frames;
  for (int i = 0; i < count; ++i) {
    frames.push_back(static_cast<int16_t>(first + i));
    frames.push_back(static_cast<int16_t>(-(first + i)));
  }
  return frames;
}

std::vector<int16_t> constantFrames(int count, int16_t left, int16_t right) {
  std::vector<int16_t> frames;
  for (int i = 0; i < count; ++i) frames.insert(frames.end(), {left, right});
  return frames;
}

// Frames `first` .. `first + count - 1` of a ring, round its end.
std::vector<int16_t> ringFrames(const int16_t* ring, int first, int count) {
  std::vector<int16_t> frames;
  for (int i = 0; i < count; ++i) {
    const int at = (first + i) % kRing;
    frames.push_back(ring[2 * at]);
    frames.push_back(ring[2 * at + 1]);
  }
  return frames;
}

bool ringIsSilent(const int16_t* ring) {
  for (int i = 0; i < 2 * kRing; ++i) {
    if (ring[i] != 0) return false;
  }
  return true;
}

// A card of its own on a manual clock.
struct DeviceRig {
  DeviceRig() {
    auto owned = PcmDevice::openManualClock();
    device = owned.get();
    output = std::make_unique<WaveOutDeviceOutput>(std::move(owned), fatal);
    output->start();
  }
  std::string fatal;
  PcmDevice* device = nullptr;
  std::unique_ptr<WaveOutDeviceOutput> output;
};

TEST(WaveOutDeviceOutputTest, LevelScalesSamplesTruncatingTowardZero) {
  const std::vector<int16_t> frames = {1000, -1001, 32767, -32768, 3, -3};
  struct Case {
    int level;
    std::vector<int16_t> stored;
  };
  const Case cases[] = {{256, {1000, -1001, 32767, -32768, 3, -3}},
                        {128, {500, -500, 16383, -16384, 1, -1}},
                        {1, {3, -3, 127, -128, 0, 0}},
                        {0, {0, 0, 0, 0, 0, 0}}};
  for (const Case& c : cases) {
    DeviceRig rig;
    rig.output->setVolume(c.level);
    rig.output->write(frames.data(), 3);
    EXPECT_EQ(ringFrames(rig.output->ring(), 0, 3), c.stored) << "level " << c.level;
  }
}

TEST(WaveOutDeviceOutputTest, WriteAcrossTheEndOfTheRingGoesOnAtItsStart) {
  DeviceRig rig;
  rig.device->advance(kRing - 100);
  rig.output->poll();
  rig.output->reset();
  std::vector<int16_t> frames = numberedFrames(300);
  rig.output->write(frames.data(), 300);
  EXPECT_EQ(rig.output->writeIndex(), 200);
  EXPECT_EQ(ringFrames(rig.output->ring(), kRing - 100, 300), frames);
  EXPECT_EQ(rig.output->pending(), 300);
  rig.device->advance(120);  // the position wraps with the ring: no false lap
  EXPECT_EQ(rig.output->pending(), 180);
}

TEST(WaveOutDeviceOutputTest, StopZeroesTheWholeRingAndPausedSilenceFollowsThePlayIndex) {
  DeviceRig rig;
  std::vector<int16_t> frames = numberedFrames(20000);
  rig.output->write(frames.data(), 20000);
  rig.device->advance(1000);
  rig.output->poll();
  // A stop: reset and silence in the same step.
  rig.output->reset();
  rig.output->fillSilence();
  EXPECT_TRUE(ringIsSilent(rig.output->ring()));
  EXPECT_EQ(rig.output->writeIndex(), 1000);
  // Paused: at every step the write index follows the play index.
  rig.device->advance(441);
  rig.output->poll();
  rig.output->fillSilence();
  EXPECT_EQ(rig.output->writeIndex(), 1441);
  // Written again, half played, then silenced: zeroed from the write index round
  // the ring up to the play index, so only the frames not yet played are left.
  rig.output->write(frames.data(), 100);  // 1441 .. 1540
  rig.device->advance(50);
  rig.output->poll();
  rig.output->fillSilence();  // 1541 .. end, 0 .. 1490
  EXPECT_EQ(ringFrames(rig.output->ring(), 1441, 50), constantFrames(50, 0, 0));
  EXPECT_EQ(ringFrames(rig.output->ring(), 1491, 50), numberedFrames(50, 51));
  EXPECT_EQ(rig.output->writeIndex(), 1491);
}

// Both decks on one card: deck 0 is share 0, deck 1 share 1.
struct ShareRig {
  ShareRig() {
    auto owned = PcmDevice::openManualClock();
    device = owned.get();
    shared = std::make_unique<SharedWaveOut>(std::move(owned), fatal);
    shared->start();
    for (int i = 0; i < 2; ++i) {
      shares[i] = std::make_unique<WaveOutShareOutput>(*shared, i, fatal);
      shares[i]->start();
    }
  }
  // A deck's engine step when it starts playing: poll, then forget what is pending.
  void startDeck(int deck) {
    shares[deck]->poll();
    shares[deck]->reset();
  }
  std::vector<int16_t> heard(int first, int count) const {
    return ringFrames(shared->ring(), first, count);
  }

  std::string fatal;
  PcmDevice* device = nullptr;
  std::unique_ptr<SharedWaveOut> shared;
  std::unique_ptr<WaveOutShareOutput> shares[2];
};

TEST(WaveOutShareOutputTest, DeckAloneIsHeardAtHalfAmplitude) {
  ShareRig rig;
  EXPECT_EQ(rig.fatal, "");
  rig.startDeck(0);
  EXPECT_EQ(rig.shares[0]->writeIndex(), SharedWaveOut::kPlayLead);  // 256 ahead of the card
  std::vector<int16_t> frames = constantFrames(1000, 1001, -1001);
  rig.shares[0]->write(frames.data(), 1000);
  EXPECT_EQ(rig.heard(256, 1000), constantFrames(1000, 500, -500));
  EXPECT_EQ(rig.heard(1256, 1), constantFrames(1, 0, 0));
  EXPECT_FALSE(rig.shared->silent(0));
  EXPECT_TRUE(rig.shared->silent(1));
}

// Deck 0 plays; deck 1 starts 1000 frames later. From the play index (the card's
// position plus 256) both decks' audio is their average; before it the card plays
// deck 0 alone, and beyond deck 1's audio deck 0 stays alone until deck 1 gets there.
TEST(WaveOutShareOutputTest, SecondDeckIsMixedInAsTheAverageFromThePlayIndexOn) {
  ShareRig rig;
  rig.startDeck(0);
  std::vector<int16_t> first = constantFrames(10000, 1000, -1000);
  rig.shares[0]->write(first.data(), 10000);  // 256 .. 10255
  rig.device->advance(1000);
  rig.startDeck(1);
  ASSERT_EQ(rig.shares[1]->writeIndex(), 1256);
  std::vector<int16_t> second = constantFrames(3000, 3001, 201);
  rig.shares[1]->write(second.data(), 3000);  // 1256 .. 4255

  EXPECT_EQ(rig.heard(256, 1000), constantFrames(1000, 500, -500));
  EXPECT_EQ(rig.heard(1256, 3000),
            constantFrames(3000, 2000, -399));  // (1000 + 3001) / 2, (-1000 + 201) / 2
  EXPECT_EQ(rig.heard(4256, 6000), constantFrames(6000, 500, -500));

  // Deck 0's next audio lies beyond deck 1's: it waits to be mixed.
  rig.shares[0]->write(first.data(), 100);
  EXPECT_EQ(rig.heard(10256, 100), constantFrames(100, 0, 0));
  // Deck 1 reaches it: the overlap is mixed, deck 0's frames up to it included.
  std::vector<int16_t> more = constantFrames(6200, 3001, 201);
  rig.shares[1]->write(more.data(), 6200);  // 4256 .. 10455
  EXPECT_EQ(rig.heard(4256, 6100), constantFrames(6100, 2000, -399));
}

TEST(WaveOutShareOutputTest, DeckThatStopsLeavesTheOtherAloneAndBothSilentZeroTheRing) {
  ShareRig rig;
  rig.startDeck(0);
  std::vector<int16_t> first = constantFrames(10000, 1000, -1000);
  rig.shares[0]->write(first.data(), 10000);
  rig.device->advance(1000);
  rig.startDeck(1);
  std::vector<int16_t> second = constantFrames(3000, 3001, 201);
  rig.shares[1]->write(second.data(), 3000);
  rig.device->advance(500);

  // Deck 1 stops: reset and silence. From the play index on, deck 0 is alone again.
  rig.startDeck(1);
  rig.shares[1]->fillSilence();
  EXPECT_TRUE(rig.shared->silent(1));
  EXPECT_EQ(rig.heard(1256, 500), constantFrames(500, 2000, -399));  // being played: left
  EXPECT_EQ(rig.heard(1756, 8500), constantFrames(8500, 500, -500));
  rig.shares[1]->fillSilence();  // already silent: nothing changes
  EXPECT_EQ(rig.heard(1756, 1), constantFrames(1, 500, -500));

  // Then deck 0 stops too: the card's whole ring goes silent at once.
  rig.startDeck(0);
  rig.shares[0]->fillSilence();
  EXPECT_TRUE(ringIsSilent(rig.shared->ring()));
}

TEST(WaveOutShareOutputTest, LevelZeroGoesSilentButKeepsTheDecksTime) {
  ShareRig rig;
  rig.startDeck(0);
  rig.startDeck(1);
  std::vector<int16_t> frames = constantFrames(1000, 1000, -1000);
  rig.shares[0]->write(frames.data(), 1000);
  rig.shares[1]->write(frames.data(), 1000);
  rig.shares[1]->setVolume(0);
  rig.startDeck(1);  // a level change resends the queued audio
  rig.shares[1]->write(frames.data(), 1000);
  EXPECT_TRUE(rig.shared->silent(1));
  EXPECT_EQ(rig.shares[1]->pending(), 1000);
  EXPECT_EQ(rig.heard(256, 1000), constantFrames(1000, 500, -500));
}

TEST(WaveOutOutputTest, CardThatCannotBeOpenedGivesTheUnavailableMessage) {
  std::string fatal;
  WaveOutDeviceOutput device(nullptr, fatal);
  EXPECT_EQ(fatal, kSoundCardUnavailableMessage);
  EXPECT_FALSE(device.start());
  fatal.clear();
  SharedWaveOut shared(nullptr, fatal);
  EXPECT_EQ(fatal, kSoundCardUnavailableMessage);
}

}  // namespace
}  // namespace mixotron
