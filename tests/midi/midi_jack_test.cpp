// End to end on a JACK server with the dummy back-end: a controller (a JACK MIDI
// client of this test) is plugged in after the mixer started, sends the generic
// mapping's play button for the left deck, and the deck is heard on the captured
// output while the play light comes back. Unplugged, it is closed and the music
// plays on. SDL's disk driver stands in for the sound card.
#include "mixer/app/main_window.h"
#include "mixer/app/mixer_app.h"
#include "mixer/deck/deck.h"
#include "mixer/surface/midi_mapping_files.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/midi/jack_dummy_server.h"
#include "tests/shell/recording_mixer.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <RtMidi.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mixotron {
namespace {

namespace fs = std::filesystem;
using testing::pumpUntil;

// The controller: a JACK client with one output (its controls) and one input
// (its lights), as a USB controller shows itself.
class TestController {
 public:
  TestController() : out_(RtMidi::UNIX_JACK, "TestController"), in_(RtMidi::UNIX_JACK, "TestController") {
    in_.setCallback(&TestController::received, this);
    in_.openVirtualPort("lights");
    out_.openVirtualPort("controls");
  }

  void send(std::vector<unsigned char> bytes) { out_.sendMessage(&bytes); }

  bool saw(const std::vector<unsigned char>& message) {
    const std::lock_guard<std::mutex> hold(lock_);
    return std::find(seen_.begin(), seen_.end(), message) != seen_.end();
  }

  void unplugControls() { out_.closePort(); }

 private:
  static void received(double, std::vector<unsigned char>* message, void* self) {
    auto* controller = static_cast<TestController*>(self);
    const std::lock_guard<std::mutex> hold(controller->lock_);
    controller->seen_.push_back(*message);
  }

  RtMidiOut out_;
  RtMidiIn in_;
  std::mutex lock_;
  std::vector<std::vector<unsigned char>> seen_;
};

class MidiJackTest : public testing::IsolatedTest {
 protected:
  void SetUp() override {
    IsolatedTest::SetUp();
    jack_ = std::make_unique<testing::JackDummyServer>(tempDir(), 256);
    if (!jack_->running()) {
      GTEST_SKIP() << "jackd could not start here (what it said: " << jack_->log() << ")";
    }
    setEnvironment("SDL_AUDIODRIVER", "disk");
    setEnvironment("SDL_DISKAUDIOFILE", heardFile().string());
    testing::writeMixerSettings(tempDir() / "config", testing::kWindowedSettings);
    // The shipped generic mapping, as a user would copy it.
    fs::create_directories(userMidiMappingFolder());
    fs::copy_file(fs::path(MIXOTRON_CONTROLLERS_SOURCE) / "generic.map", userMidiMappingFolder() / "generic.map");
    app_ = std::make_unique<MixerApp>(fatal_, dialogs_);
    window_ = std::make_unique<MainWindow>(*app_);
    ASSERT_EQ(app_->onCreate(window_.get()), 0) << fatal_;
  }

  void TearDown() override {
    if (app_ && !app_->quitRequested) app_->onWindowDestroyed();
    window_.reset();
    app_.reset();
    jack_.reset();
    IsolatedTest::TearDown();
  }

  fs::path heardFile() const { return tempDir() / "heard.raw"; }

  bool heardSound() const {
    std::ifstream in(heardFile(), std::ios::binary);
    std::vector<int16_t> samples(1 << 16);
    while (in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * 2)) || in.gcount() > 0) {
      const size_t n = size_t(in.gcount()) / 2;
      for (size_t i = 0; i < n; ++i) {
        if (std::abs(samples[i]) > 1000) return true;
      }
    }
    return false;
  }

  bool controllerOpen() const {
    const std::vector<std::string>& inputs = app_->midiControllers->openInputs();
    return std::any_of(inputs.begin(), inputs.end(),
                       [](const std::string& n) { return n.find("TestController") != std::string::npos; });
  }

  std::unique_ptr<testing::JackDummyServer> jack_;
  std::string fatal_;
  testing::ScriptedDialogs dialogs_;
  std::unique_ptr<MixerApp> app_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(MidiJackTest, APlayButtonPlaysTheDeckAndItsLightComesBack) {
  ASSERT_TRUE(app_->midiControllers->mappingErrors().empty());
  TrackEntry entry;
  entry.path = testing::fixturePath("beat_120bpm.mp3").string();
  entry.title = "beat";
  app_->loadTrack(0, entry);
  Deck& deck = *app_->deck(0);
  ASSERT_TRUE(pumpUntil([&] { return deck.position.load() >= 0; }));
  ASSERT_FALSE(heardSound());

  // Plugged in after the start: the port list is looked at every second.
  TestController controller;
  ASSERT_TRUE(pumpUntil([&] { return controllerOpen(); }, 4000)) << "the controller was not opened";
  // Its lights are set at once: the left deck's play light off.
  EXPECT_TRUE(pumpUntil([&] { return controller.saw({0x90, 11, 0}); }, 2000));

  controller.send({0x90, 11, 0x7F});  // channel 1, note 11: play_pause of deck 0
  controller.send({0x80, 11, 0x00});
  ASSERT_TRUE(pumpUntil([&] { return deck.playing.load() != 0; }, 2000)) << "the deck did not start";
  EXPECT_TRUE(pumpUntil([&] { return controller.saw({0x90, 11, 0x7F}); }, 2000)) << "no play light";
  EXPECT_TRUE(pumpUntil([&] { return heardSound(); }, 3000)) << "nothing heard";

  // Unplugged: closed, and the music goes on.
  controller.unplugControls();
  EXPECT_TRUE(pumpUntil([&] { return !controllerOpen(); }, 4000)) << "the controller stayed open";
  EXPECT_NE(deck.playing.load(), 0);
}

}  // namespace
}  // namespace mixotron
