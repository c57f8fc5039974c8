// The audio path allocates nothing once playing: the SDL sound thread, the ALSA
// feeder and the engine thread's calls of the outputs. This program replaces the
// global operator new and C's malloc family with counting versions; while the
// count is armed, every allocation on any thread of the process counts (and the
// first one's call stack is kept, to say who it was).
#include "mixer/deck/deck_message_flags.h"
#include "mixer/output/audio_engine.h"
#include "tests/deck/deck_rig.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/support/counting_allocator.h"
#include "tests/sound/headless_sound.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace mixotron {
namespace {

struct Family {
  const char* name;
  const char* settingsLines;
};
void PrintTo(const Family& family, std::ostream* out) { *out << family.name; }

class AudioPathAllocationTest : public testing::HeadlessSoundTest,
                                public ::testing::WithParamInterface<Family> {};

// Both decks play through the configured devices while the user interface moves
// the faders, the pitch and the cue level (each change makes a deck resend its
// queued audio) and the decks decode, resample and write: nothing allocates.
TEST_P(AudioPathAllocationTest, NothingAllocatesWhileTheDecksPlay) {
  const std::filesystem::path file = tempDir() / "config" / "Mixotron" / "Mixotron.reg";
  std::filesystem::create_directories(file.parent_path());
  writeBytes(file, std::string("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n") +
                       GetParam().settingsLines);
  Settings settings;
  std::string fatal;
  ASSERT_TRUE(settings.load(fatal));
  testing::RecordingHost host;
  host.waveOut = settings.useWaveOut;
  AudioEngine engine(settings, host, nullptr, fatal);
  ASSERT_EQ(fatal, "");
  for (auto& deck : engine.decks) {
    deck->requestLoad(testing::fixturePath("beat_120bpm.mp3").string());
  }
  ASSERT_TRUE(testing::waitFor([&] {
    return engine.decks[0]->queued.load() > 44100 && engine.decks[1]->queued.load() > 44100;
  }));
  for (auto& deck : engine.decks) deck->play();
  testing::sleepSeconds(0.2);
  testing::armAllocationCount();
  for (int step = 0; step < 10; ++step) {
    engine.decks[step % 2]->setVolume(100 + 10 * step);
    engine.decks[step % 2]->setCueVolume(200 - 10 * step);
    engine.decks[1]->setPitch(3900 + 40 * step);
    testing::sleepSeconds(0.05);
  }
  const int allocations = testing::disarmAllocationCount();

  EXPECT_EQ(allocations, 0);
  if (allocations > 0) testing::printFirstAllocationStack();
  EXPECT_GT(engine.decks[0]->position.load(), 0.02f);  // it did play meanwhile
}

bool readable(int descriptor) {
  pollfd entry{descriptor, POLLIN, 0};
  return ::poll(&entry, 1, 0) == 1;
}

// The engine thread raises MSG_MIX_POINT at every step while its condition holds
// (a thousand times a second): that allocates nothing, and the window still gets
// each raised message, once per time it takes them.
TEST(DeckMessageFlagsTest, RaisingMessagesOnTheEngineThreadAllocatesNothing) {
  DeckMessageFlags flags;
  ASSERT_GE(flags.descriptor(), 0);
  std::atomic<int> stage{0};  // 1: raise now; 2: raised
  std::thread engine([&] {
    while (stage.load() != 1) std::this_thread::yield();
    for (int step = 0; step < 1000; ++step) flags.raise(MSG_MIX_POINT, 1);
    flags.raise(MSG_TRACK_END, 0);
    stage.store(2);
  });
  testing::armAllocationCount();
  stage.store(1);
  while (stage.load() != 2) std::this_thread::yield();
  const int allocations = testing::disarmAllocationCount();
  engine.join();
  EXPECT_EQ(allocations, 0);

  EXPECT_TRUE(readable(flags.descriptor()));
  std::vector<std::pair<int, int>> taken;
  flags.take([&](int message, int deck) { taken.emplace_back(message, deck); });
  EXPECT_EQ(taken, (std::vector<std::pair<int, int>>{{MSG_TRACK_END, 0}, {MSG_MIX_POINT, 1}}));
  EXPECT_FALSE(readable(flags.descriptor()));

  // Taken means re-armed: raised again, it comes again.
  taken.clear();
  flags.raise(MSG_MIX_POINT, 1);
  EXPECT_TRUE(readable(flags.descriptor()));
  flags.take([&](int message, int deck) { taken.emplace_back(message, deck); });
  EXPECT_EQ(taken, (std::vector<std::pair<int, int>>{{MSG_MIX_POINT, 1}}));
}

INSTANTIATE_TEST_SUITE_P(
    Families, AudioPathAllocationTest,
    ::testing::Values(Family{"SoundServerBuffers", ""},
                      Family{"DirectCard", "\"Use DirectSound\"=dword:00000000\n"},
                      Family{"FourSpeakers", "\"Use 3D card\"=dword:00000001\n"}),
    [](const ::testing::TestParamInfo<Family>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mixotron
