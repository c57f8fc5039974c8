#include "mixer/output/audio_engine.h"

#include "mixer/output/level_curve.h"
#include "mixer/output/sound_failure_messages.h"
#include "tests/deck/deck_rig.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/sound/headless_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace mixotron {
namespace {

using testing::CaptureListener;
using testing::fixturePath;
using testing::RecordingHost;

const std::string kSettingsHeader = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n";
constexpr int kSlowPitch = 3686;  // deck 1 plays slower, so its tones are told apart

// Gain of a master or headphone level on the DirectSound family.
double bufferGain(int level) { return std::pow(10.0, bufferVolumeForLevel(level) / 2000.0); }

// What one channel of one capture must carry of each deck, as a gain on the
// deck's own audio (the fixture's 440 Hz left and 660 Hz right tones).
struct Heard {
  int capture;  // 0: card 1 (or the only card), 1: card 2
  int channel;
  double deck0;
  double deck1;
};

struct RoutingCase {
  const char* name;
  std::string settingsLines;
  int configuration;
  int levels[2];
  int cueLevels[2];
  std::vector<Heard> heard;
};

// Test names show the case, not its bytes.
void PrintTo(const RoutingCase& routing, std::ostream* out) { *out << routing.name; }

// Settings as the setup tool stores them for each configuration, with the levels
// the test gives the decks and where each deck must then be heard.
std::vector<RoutingCase> routingCases() {
  const double g128 = bufferGain(128);
  const double g192 = bufferGain(192);
  return {
      // 1: master on the front pair ("Swap 3D output" absent), headphones behind.
      {"SurroundHeadphones",
       "\"Use 3D card\"=dword:00000001\n",
       1,
       {256, 128},
       {128, 0},
       {{0, 0, 1, g128}, {0, 1, 1, g128}, {0, 2, g128, 0}, {0, 3, g128, 0}}},
      // 1 with "Swap 3D output" = 0: the pairs are exchanged.
      {"SurroundHeadphonesSwapOff",
       "\"Use 3D card\"=dword:00000001\n\"Swap 3D output\"=dword:00000000\n",
       1,
       {256, 128},
       {128, 0},
       {{0, 0, g128, 0}, {0, 1, g128, 0}, {0, 2, 1, g128}, {0, 3, 1, g128}}},
      // 2 with "Swap 3D output" = 0: deck 0 on the rear pair, deck 1 on the front
      // pair; the headphone level does nothing.
      {"SurroundMixTable",
       "\"Use 3D card\"=dword:00000001\n\"Use mix table\"=dword:00000001\n"
       "\"Swap 3D output\"=dword:00000000\n",
       2,
       {256, 192},
       {256, 256},
       {{0, 0, 0, g192}, {0, 1, 0, g192}, {0, 2, 1, 0}, {0, 3, 1, 0}}},
      // 3: each deck on its own card, the level scaling the samples.
      {"DirectTwoCards",
       "\"Use DirectSound\"=dword:00000000\n\"Use two cards\"=dword:00000001\n",
       3,
       {256, 128},
       {256, 256},
       {{0, 0, 1, 0}, {0, 1, 1, 0}, {1, 0, 0, 0.5}, {1, 1, 0, 0.5}}},
      // 4: both decks mixed by the program, each at half amplitude.
      {"DirectOneCard",
       "\"Use DirectSound\"=dword:00000000\n",
       4,
       {256, 128},
       {256, 256},
       {{0, 0, 0.5, 0.25}, {0, 1, 0.5, 0.25}}},
      // 5: both decks on card 1 at their master levels, on card 2 at their cue levels.
      {"TwoCardsHeadphones",
       "\"Use two cards\"=dword:00000001\n",
       5,
       {256, 128},
       {192, 0},
       {{0, 0, 1, g128}, {0, 1, 1, g128}, {1, 0, g192, 0}, {1, 1, g192, 0}}},
      // 6: deck 0 on card 1, deck 1 on card 2; the headphone level does nothing.
      {"TwoCardsMixTable",
       "\"Use two cards\"=dword:00000001\n\"Use mix table\"=dword:00000001\n",
       6,
       {256, 192},
       {0, 256},
       {{0, 0, 1, 0}, {0, 1, 1, 0}, {1, 0, 0, g192}, {1, 1, 0, g192}}},
      // 7: both decks on the one card.
      {"OneCard", "", 7, {256, 128}, {256, 256}, {{0, 0, 1, g128}, {0, 1, 1, g128}}},
  };
}

// What the devices of a running engine play: SDL devices through a listener, ALSA
// cards through the capture files the headless configuration writes.
class EngineCaptures {
 public:
  EngineCaptures(AudioEngine& engine, std::vector<std::filesystem::path> files)
      : engine_(engine), files_(std::move(files)) {
    platform::SoundDevice* devices[2] = {engine.firstDevice(), engine.secondDevice()};
    for (int i = 0; i < 2; ++i) {
      if (devices[i]) devices[i]->setPlaybackListener(&listeners_[i]);
    }
  }
  ~EngineCaptures() {
    if (engine_.firstDevice()) engine_.firstDevice()->setPlaybackListener(nullptr);
    if (engine_.secondDevice()) engine_.secondDevice()->setPlaybackListener(nullptr);
  }

  void record() {
    for (auto& listener : listeners_) listener.record();
    for (const auto& file : files_) offsets_.push_back(testing::readRawFrames(file).size());
  }
  void stop() {
    for (auto& listener : listeners_) listener.stop();
    for (size_t i = 0; i < files_.size(); ++i) {
      std::vector<int16_t> all = testing::readRawFrames(files_[i]);
      fileSamples_.emplace_back(all.begin() + static_cast<ptrdiff_t>(offsets_[i]), all.end());
    }
  }
  // Frames capture `index` has recorded so far.
  size_t framesRecorded(int index) const {
    if (files_.empty()) return static_cast<size_t>(listeners_[index].frames());
    const size_t samples = testing::readRawFrames(files_[static_cast<size_t>(index)]).size();
    return (samples - offsets_[static_cast<size_t>(index)]) / 2;
  }
  // Interleaved samples of capture `index` and their channel count.
  std::vector<int16_t> samples(int index) const {
    return files_.empty() ? listeners_[index].samples() : fileSamples_[index];
  }
  int channels(int index) const { return files_.empty() ? listeners_[index].channels() : 2; }

 private:
  AudioEngine& engine_;
  std::vector<std::filesystem::path> files_;
  std::vector<size_t> offsets_;
  std::vector<std::vector<int16_t>> fileSamples_;
  CaptureListener listeners_[2];
};

class AudioEngineTest : public testing::HeadlessSoundTest {
 protected:
  // The disk driver's one device stands in for both cards of the two-card set-ups.
  void SetUp() override {
    HeadlessSoundTest::SetUp();
    AudioEngine::allowOneCardTwiceForTests(true);
  }
  void TearDown() override {
    AudioEngine::allowOneCardTwiceForTests(false);
    HeadlessSoundTest::TearDown();
  }

  Settings loadSettings(const std::string& lines) {
    const std::filesystem::path file = tempDir() / "config" / "Mixotron" / "Mixotron.reg";
    std::filesystem::create_directories(file.parent_path());
    writeBytes(file, kSettingsHeader + lines);
    Settings settings;
    std::string fatal;
    EXPECT_TRUE(settings.load(fatal)) << fatal;
    host_.waveOut = settings.useWaveOut;
    return settings;
  }

  // Both decks load the stereo tone; deck 1 then slows down, so its tones move to
  // 396 and 594 Hz. Levels are given before play, as the mixer does at start.
  void loadAndPlay(AudioEngine& engine, const int levels[2], const int cueLevels[2]) {
    for (auto& deck : engine.decks) deck->requestLoad(fixturePath("tone_stereo_44k.mp3").string());
    ASSERT_TRUE(testing::waitFor([&] {
      return engine.decks[0]->duration.load() == 4 && engine.decks[1]->duration.load() == 4;
    }));
    engine.decks[1]->setPitch(kSlowPitch);
    for (int i = 0; i < 2; ++i) {
      engine.decks[i]->setVolume(levels[i]);
      engine.decks[i]->setCueVolume(cueLevels[i]);
    }
    ASSERT_TRUE(testing::waitFor([&] {
      return engine.decks[1]->pitch.load() == kSlowPitch &&
             engine.decks[0]->pendingVolume.load() == 0 &&
             engine.decks[1]->pendingVolume.load() == 0 &&
             engine.decks[0]->queued.load() >= 44100 && engine.decks[1]->queued.load() >= 44100;
    }));
    for (auto& deck : engine.decks) deck->play();
    ASSERT_TRUE(testing::waitFor(
        [&] { return engine.decks[0]->playing.load() && engine.decks[1]->playing.load(); }));
  }

  std::vector<std::filesystem::path> captureFiles(int configuration) const {
    if (configuration == 3) return {cardCapture(0), cardCapture(1)};
    if (configuration == 4) return {defaultCapture()};
    return {};
  }

  RecordingHost host_;
};

class AudioEngineRoutingTest : public AudioEngineTest,
                               public ::testing::WithParamInterface<RoutingCase> {};

// The amplitude of the fixture's tones as decoded, which every capture is held to.
double referenceAmplitude(int channel) {
  static const std::vector<int16_t> decoded =
      testing::decodeWhole(fixturePath("tone_stereo_44k.mp3"));
  return testing::toneAmplitude(decoded, 2, channel, 44100, 17640, channel == 0 ? 440.0 : 660.0);
}

// Plays both decks through the configured devices and listens to every channel:
// each deck is heard where the routing says, at the gain its level gives, and
// nowhere else.
TEST_P(AudioEngineRoutingTest, DecksAreHeardWhereTheConfigurationRoutesThem) {
  const RoutingCase& c = GetParam();
  const Settings settings = loadSettings(c.settingsLines);
  std::string fatal;
  AudioEngine engine(settings, host_, nullptr, fatal);
  ASSERT_EQ(fatal, "");
  ASSERT_EQ(engine.configuration(), c.configuration);
  ASSERT_TRUE(engine.engineRunning());
  EngineCaptures captures(engine, captureFiles(c.configuration));
  loadAndPlay(engine, c.levels, c.cueLevels);
  if (HasFatalFailure()) return;

  constexpr size_t kWindow = 17640;  // 0.4 s
  constexpr size_t kRecorded = 19845;  // 0.45 s
  testing::sleepSeconds(0.25);  // past the start of playing
  captures.record();
  // The devices play in real time, but a loaded machine (or a sanitizer) can hold
  // their threads back: the recording lasts until each capture has its share.
  EXPECT_TRUE(testing::waitFor([&] {
    return std::all_of(c.heard.begin(), c.heard.end(), [&](const Heard& expected) {
      return captures.framesRecorded(expected.capture) >= kRecorded;
    });
  }));
  captures.stop();

  const double slow = static_cast<double>(kSlowPitch) / 4096.0;
  for (const Heard& expected : c.heard) {
    const std::vector<int16_t> samples = captures.samples(expected.capture);
    const int channels = captures.channels(expected.capture);
    ASSERT_GE(samples.size(), kWindow * static_cast<size_t>(channels))
        << "capture " << expected.capture;
    const bool left = expected.channel % 2 == 0;
    const double tone = left ? 440.0 : 660.0;
    const double full = referenceAmplitude(left ? 0 : 1);
    const double gains[2] = {expected.deck0, expected.deck1};
    const double tones[2] = {tone, tone * slow};
    for (int deck = 0; deck < 2; ++deck) {
      const double heard =
          testing::toneAmplitude(samples, channels, expected.channel, 0, kWindow, tones[deck]);
      const std::string where = std::string(c.name) + ": deck " + std::to_string(deck) +
                                " on capture " + std::to_string(expected.capture) + " channel " +
                                std::to_string(expected.channel);
      if (gains[deck] == 0) {
        EXPECT_LT(heard, 0.005 * full) << where;
      } else {
        EXPECT_NEAR(heard / (full * gains[deck]), 1.0, 0.02) << where;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Configurations, AudioEngineRoutingTest,
                         ::testing::ValuesIn(routingCases()),
                         [](const ::testing::TestParamInfo<RoutingCase>& info) {
                           return std::string(info.param.name);
                         });

// Levels 0 and 1 are complete silence on both paths: every sample is zero while
// both decks play.
TEST_F(AudioEngineTest, LevelsZeroAndOneSilenceTheMasterAndHeadphonePaths) {
  const Settings settings = loadSettings("\"Use two cards\"=dword:00000001\n");
  std::string fatal;
  AudioEngine engine(settings, host_, nullptr, fatal);
  ASSERT_EQ(fatal, "");
  EngineCaptures captures(engine, {});
  const int levels[2] = {0, 1};
  const int cueLevels[2] = {1, 0};
  loadAndPlay(engine, levels, cueLevels);
  if (HasFatalFailure()) return;
  testing::sleepSeconds(0.1);
  captures.record();
  testing::sleepSeconds(0.3);
  captures.stop();
  for (int card = 0; card < 2; ++card) {
    const std::vector<int16_t> samples = captures.samples(card);
    ASSERT_GT(samples.size(), 4410u);
    EXPECT_EQ(std::count(samples.begin(), samples.end(), 0), static_cast<long>(samples.size()))
        << "card " << card;
  }
  // And the decks were playing into them all along.
  EXPECT_GT(engine.decks[0]->position.load(), 0.05f);
  EXPECT_GT(engine.decks[1]->position.load(), 0.05f);
}

TEST(AudioEngineConfigurationTest, FirstMatchingConfigurationIsChosen) {
  struct Case {
    bool useWaveOut, use3DCard, useTwoCards, useMixTable;
    int configuration;
  };
  const Case cases[] = {
      {false, true, false, false, 1}, {false, true, false, true, 2},
      {true, true, false, false, 1},  // 3D is chosen on its own flag
      {true, false, true, false, 3},  {true, false, true, true, 3},
      {true, false, false, false, 4}, {false, false, true, false, 5},
      {false, false, true, true, 6},  {false, false, false, false, 7},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.useWaveOut = c.useWaveOut;
    settings.use3DCard = c.use3DCard;
    settings.useTwoCards = c.useTwoCards;
    settings.useMixTable = c.useMixTable;
    settings.headphoneOutput = !c.useMixTable && (c.use3DCard || c.useTwoCards);
    EXPECT_EQ(AudioEngine::configurationFor(settings), c.configuration)
        << c.useWaveOut << c.use3DCard << c.useTwoCards << c.useMixTable;
  }
}

const std::string kUnknownCard = "hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10\n";

// A device that cannot be opened stops the construction with its failure text;
// a malformed identifier is no identifier, and opens the default device.
TEST_F(AudioEngineTest, DeviceThatCannotBeOpenedGivesItsFailureMessage) {
  struct Case {
    const char* name;
    std::string settingsLines;
    int alsaCards;
    bool alsaDefault;
    bool sdlFileWritable;
    std::string_view message;
  };
  const Case cases[] = {
      {"unknown card", "\"Sound card GUID\"=" + kUnknownCard, 2, true, true,
       kSoundDriverErrorMessage},
      {"unknown card 2", "\"Use two cards\"=dword:00000001\n\"Sound card 2 GUID\"=" + kUnknownCard,
       2, true, true, kSoundDriverErrorMessage},
      {"default device refuses", "", 2, true, false, kSoundDriverErrorMessage},
      {"malformed identifier", "\"Sound card GUID\"=hex:01,02,03\n", 2, true, true, ""},
      {"second direct card missing",
       "\"Use DirectSound\"=dword:00000000\n\"Use two cards\"=dword:00000001\n", 1, true, true,
       kSoundCardUnavailableMessage},
      {"no system device", "\"Use DirectSound\"=dword:00000000\n", 2, false, true,
       kSoundCardUnavailableMessage},
  };
  for (const Case& c : cases) {
    writeAlsaConfiguration(c.alsaCards, c.alsaDefault);
    setenv("SDL_DISKAUDIOFILE",
           (tempDir() / (c.sdlFileWritable ? "sdl.raw" : "missing/sdl.raw")).c_str(), 1);
    const Settings settings = loadSettings(c.settingsLines);
    std::string fatal;
    AudioEngine engine(settings, host_, nullptr, fatal);
    EXPECT_EQ(fatal, c.message) << c.name;
    EXPECT_EQ(engine.engineRunning(), c.message.empty()) << c.name;
    EXPECT_EQ(engine.decks[0] != nullptr, c.message.empty()) << c.name;
  }
}

}  // namespace
}  // namespace mixotron
