// End to end: the started mixer, Auto Mix on, plays a playlist of three tracks
// through two automatic transitions, and what the sound device was given is
// checked for any silence between the tracks. SDL's disk driver stands in for the
// sound card: it writes what would be heard to a file, paced in real time.
#include "mixer/app/main_window.h"
#include "mixer/app/mixer_app.h"
#include "mixer/browser/browser.h"
#include "mixer/deck/deck.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/shell/recording_mixer.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace mixotron {
namespace {

namespace fs = std::filesystem;
using testing::pumpUntil;

constexpr int kFramesPerSecond = 44100;
// Below this on both channels a frame counts as silent; the tracks' bass note never
// stays below it for more than a few frames around its zero crossings.
constexpr int kSilentLevel = 200;
constexpr int kLongestQuietFrames = kFramesPerSecond * 5 / 1000;  // 5 ms

class AutoMixPlaythroughTest : public testing::IsolatedTest {
 protected:
  void SetUp() override {
    IsolatedTest::SetUp();
    setEnvironment("SDL_AUDIODRIVER", "disk");
    setEnvironment("SDL_DISKAUDIOFILE", heardFile().string());
    testing::writeMixerSettings(tempDir() / "config", testing::kWindowedSettings);
    app_ = std::make_unique<MixerApp>(fatal_, dialogs_);
    window_ = std::make_unique<MainWindow>(*app_);
    ASSERT_EQ(app_->onCreate(window_.get()), 0) << fatal_;
  }

  void TearDown() override {
    if (app_ && !app_->quitRequested) app_->onWindowDestroyed();
    window_.reset();
    app_.reset();
    IsolatedTest::TearDown();
  }

  fs::path heardFile() const { return tempDir() / "heard.raw"; }
  Deck& deck(int i) { return *app_->deck(i); }

  void queue(const char* fixture) {
    auto entry = std::make_unique<TrackEntry>();
    entry->path = testing::fixturePath(fixture).string();
    entry->title = fixture;
    app_->browser->insertPlaylistEntry(-1, std::move(entry));
  }

  // Pumps events until the mix timer has started (`running`) or stopped.
  bool waitForMix(bool running, int ms) {
    return pumpUntil([&] { return (app_->mixTimerActive != 0) == running; }, ms);
  }

  // The stereo frames the device was given, from the first sound on.
  std::vector<int16_t> heardSamples(size_t upToBytes) const {
    std::ifstream in(heardFile(), std::ios::binary);
    std::vector<int16_t> samples(upToBytes / sizeof(int16_t));
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
    samples.resize(static_cast<size_t>(in.gcount()) / 2);
    return samples;
  }

  std::string fatal_;
  testing::ScriptedDialogs dialogs_;
  std::unique_ptr<MixerApp> app_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(AutoMixPlaythroughTest, APlaylistPlaysThroughTwoTransitionsWithoutSilence) {
  Browser& browser = *app_->browser;
  app_->switchView(2);
  queue("set_120bpm.mp3");
  queue("set_124bpm.mp3");
  queue("set_126bpm.mp3");
  // Auto Mix with both decks empty takes the first two tracks.
  browser.autoMixBox->click();
  ASSERT_EQ(browser.playlist.size(), 1u);
  ASSERT_TRUE(pumpUntil([&] { return deck(0).position.load() >= 0 && deck(1).position.load() >= 0; }));
  ASSERT_TRUE(pumpUntil([&] { return deck(0).effectiveBpm() > 0 && deck(1).effectiveBpm() > 0; }, 10000));

  // The DJ starts the first track late in it, so that the test need not wait for
  // most of it; the automatic mix does the rest.
  deck(0).playFrom(0.7f);
  ASSERT_TRUE(waitForMix(true, 15000)) << "no first mix";
  EXPECT_EQ(app_->mixDeck, 1);
  // The incoming track, still silent, skips ahead the same way.
  deck(1).playFrom(0.6f);
  ASSERT_TRUE(waitForMix(false, 15000)) << "the first mix did not end";
  EXPECT_EQ(app_->deckEntries[0]->title, "set_126bpm.mp3");  // the next entry, on the deck that went out
  EXPECT_TRUE(browser.playlist.empty());

  ASSERT_TRUE(waitForMix(true, 15000)) << "no second mix";
  EXPECT_EQ(app_->mixDeck, 0);
  ASSERT_TRUE(waitForMix(false, 15000)) << "the second mix did not end";
  // Nothing left to load: the deck that went out is ended.
  ASSERT_TRUE(pumpUntil([&] { return deck(1).playing.load() == 0; }));
  EXPECT_NE(deck(0).playing.load(), 0);
  testing::pumpEvents(500);
  const size_t heardBytes = fs::file_size(heardFile());

  const std::vector<int16_t> samples = heardSamples(heardBytes);
  size_t first = 0;
  while (first + 1 < samples.size() && std::abs(samples[first]) < 1000) first += 2;
  ASSERT_LT(first, samples.size());
  int quietRun = 0;
  int longestQuiet = 0;
  size_t longestAt = 0;
  for (size_t i = first; i + 1 < samples.size(); i += 2) {
    const bool quiet = std::abs(samples[i]) < kSilentLevel && std::abs(samples[i + 1]) < kSilentLevel;
    quietRun = quiet ? quietRun + 1 : 0;
    if (quietRun > longestQuiet) {
      longestQuiet = quietRun;
      longestAt = i / 2;
    }
  }
  const double seconds = static_cast<double>(samples.size() - first) / 2 / kFramesPerSecond;
  std::printf("auto mix play-through: %.1f s heard, longest quiet run %d frames at %.2f s\n", seconds,
              longestQuiet, static_cast<double>(longestAt) / kFramesPerSecond);
  RecordProperty("heard_seconds", std::to_string(seconds));
  RecordProperty("longest_quiet_frames", longestQuiet);
  EXPECT_GT(seconds, 15.0);
  EXPECT_LE(longestQuiet, kLongestQuietFrames);
}

}  // namespace
}  // namespace mixotron
