#include "mixer/output/audio_engine.h"
#include "tests/deck/deck_rig.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/sound/headless_sound.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <string>
#include <vector>

// Recording the set on the running sound set-up: the file holds what the audience
// heard, frame for frame, as the device (SDL's disk driver, ALSA's file sink) got it.

namespace mixotron {
namespace {

using testing::fixturePath;
using testing::waitFor;

std::vector<int16_t> readFlac(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file || info.channels != 2) return {};
  std::vector<int16_t> samples(2 * static_cast<size_t>(info.frames));
  samples.resize(2 * static_cast<size_t>(sf_readf_short(file, samples.data(), info.frames)));
  sf_close(file);
  return samples;
}

// The stereo pair at `pair` of interleaved `channels`-wide audio.
std::vector<int16_t> pairOf(const std::vector<int16_t>& samples, int channels, int pair) {
  std::vector<int16_t> stereo;
  for (size_t at = 0; at + static_cast<size_t>(channels) <= samples.size(); at += channels) {
    stereo.push_back(samples[at + pair]);
    stereo.push_back(samples[at + pair + 1]);
  }
  return stereo;
}

// Where `part` lies in `whole` frame for frame, or -1.
long findFrames(const std::vector<int16_t>& whole, const std::vector<int16_t>& part) {
  if (part.empty() || part.size() > whole.size()) return -1;
  for (size_t at = 0; at + part.size() <= whole.size(); at += 2) {
    if (std::equal(part.begin(), part.end(), whole.begin() + static_cast<ptrdiff_t>(at))) {
      return static_cast<long>(at / 2);
    }
  }
  return -1;
}

struct RecordingCase {
  const char* name;
  bool useWaveOut;
  bool use3DCard;
  bool useTwoCards;
  bool swap3DOutput;
  int masterPair;  // of the first SDL device; unused on the ALSA card
};

void PrintTo(const RecordingCase& c, std::ostream* out) { *out << c.name; }

class SetRecordingEngineTest : public testing::HeadlessSoundTest,
                               public ::testing::WithParamInterface<RecordingCase> {
 protected:
  void SetUp() override {
    HeadlessSoundTest::SetUp();
    AudioEngine::allowOneCardTwiceForTests(true);
  }
  void TearDown() override {
    AudioEngine::allowOneCardTwiceForTests(false);
    HeadlessSoundTest::TearDown();
  }

  // Both decks play the tone, deck 1 slower, so the mix repeats nowhere exactly.
  void loadAndPlay(AudioEngine& engine) {
    for (auto& deck : engine.decks) deck->requestLoad(fixturePath("tone_stereo_44k.mp3").string());
    ASSERT_TRUE(waitFor([&] {
      return engine.decks[0]->duration.load() == 4 && engine.decks[1]->duration.load() == 4;
    }));
    engine.decks[1]->setPitch(3900);
    for (auto& deck : engine.decks) deck->setVolume(256);
    engine.decks[0]->setCueVolume(128);
    ASSERT_TRUE(waitFor([&] {
      return engine.decks[1]->pitch.load() == 3900 && engine.decks[0]->queued.load() >= 44100 &&
             engine.decks[1]->queued.load() >= 44100 &&
             engine.decks[0]->pendingVolume.load() == 0 &&
             engine.decks[1]->pendingVolume.load() == 0;
    }));
    for (auto& deck : engine.decks) deck->play();
  }

  testing::RecordingHost host_;
};

TEST_P(SetRecordingEngineTest, RecordingEqualsWhatTheMasterDevicePlayed) {
  const RecordingCase& c = GetParam();
  Settings settings;
  settings.useWaveOut = c.useWaveOut;
  settings.use3DCard = c.use3DCard;
  settings.useTwoCards = c.useTwoCards;
  settings.swap3DOutput = c.swap3DOutput;
  settings.headphoneOutput = c.use3DCard || c.useTwoCards;
  host_.waveOut = c.useWaveOut;
  std::string fatal;
  AudioEngine engine(settings, host_, nullptr, fatal);
  ASSERT_EQ(fatal, "");
  testing::CaptureListener heard(44100 * 3, 4);
  if (engine.firstDevice()) engine.firstDevice()->setPlaybackListener(&heard);
  loadAndPlay(engine);
  if (HasFatalFailure()) return;

  const size_t fileStart = testing::readRawFrames(defaultCapture()).size();
  heard.record();
  testing::sleepSeconds(0.1);
  ASSERT_TRUE(engine.recorder().start(tempDir() / "sets"));
  // Half a second of the device's own time: a slowed build plays slower than the wall clock.
  EXPECT_TRUE(testing::waitFor([&] { return engine.recorder().elapsedSeconds() >= 0.5; }));
  engine.recorder().stop();
  testing::sleepSeconds(0.1);
  heard.stop();
  if (engine.firstDevice()) engine.firstDevice()->setPlaybackListener(nullptr);

  std::vector<int16_t> master;
  if (c.useWaveOut) {
    const std::vector<int16_t> all = testing::readRawFrames(defaultCapture());
    master.assign(all.begin() + static_cast<ptrdiff_t>(fileStart), all.end());
  } else {
    master = pairOf(heard.samples(), heard.channels(), c.masterPair);
  }
  const std::vector<int16_t> recorded = readFlac(engine.recorder().file());
  EXPECT_EQ(engine.recorder().lastFailure(), "");
  ASSERT_GT(recorded.size(), 2u * 44100 * 4 / 10);
  EXPECT_GE(engine.recorder().elapsedSeconds(), 0.4);
  // Not silence: both decks are in it.
  EXPECT_GT(*std::max_element(recorded.begin(), recorded.end()), 1000);
  EXPECT_GE(findFrames(master, recorded), 0) << recorded.size() / 2 << " frames recorded, "
                                             << master.size() / 2 << " heard";
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, SetRecordingEngineTest,
    ::testing::Values(RecordingCase{"OneCard", false, false, false, true, 0},
                      RecordingCase{"TwoCardsHeadphones", false, false, true, true, 0},
                      RecordingCase{"SurroundHeadphonesFront", false, true, false, true, 0},
                      RecordingCase{"SurroundHeadphonesRear", false, true, false, false, 2},
                      RecordingCase{"DirectOneCard", true, false, false, true, 0}),
    [](const ::testing::TestParamInfo<RecordingCase>& info) {
      return std::string(info.param.name);
    });

// Where a mixing table mixes two cards, there is no one place the mix is heard:
// the recorder says so rather than recording one deck.
TEST_F(SetRecordingEngineTest, TwoCardsUnderAMixingTableAreNotRecorded) {
  Settings settings;
  settings.useTwoCards = true;
  settings.useMixTable = true;
  std::string fatal;
  AudioEngine engine(settings, host_, nullptr, fatal);
  ASSERT_EQ(fatal, "");
  EXPECT_FALSE(engine.recorder().start(tempDir() / "sets"));
  EXPECT_NE(engine.recorder().lastFailure().find("mixing table"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(tempDir() / "sets"));
}

}  // namespace
}  // namespace mixotron
