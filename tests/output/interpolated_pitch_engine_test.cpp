// The audio engine gives every output the "Interpolated pitch" setting.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/settings.h"
#include "mixer/output/audio_engine.h"
#include "tests/deck/deck_rig.h"
#include "tests/sound/headless_sound.h"

namespace mixotron {
namespace {

class InterpolatedPitchEngineTest : public testing::HeadlessSoundTest {
 protected:
  Settings loadSettings(const std::string& lines) {
    // The file goes under the temporary folder at the path the settings loader reads, with the
    // case's lines appended under the Mixotron key header.
    const std::filesystem::path file = tempDir() / "config" / "Mixotron" / "Mixotron.reg";
    std::filesystem::create_directories(file.parent_path());
    writeBytes(file, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n" + lines);
    Settings settings;
    std::string fatal;
    EXPECT_TRUE(settings.load(fatal)) << fatal;
    // The host is told whether wave output is in use before an engine is built from these
    // settings.
    host_.waveOut = settings.useWaveOut;
    return settings;
  }

  testing::RecordingHost host_;
};

TEST_F(InterpolatedPitchEngineTest, EachDecksOutputTakesTheSetting) {
  struct Case {
    std::string lines;
    bool interpolated;
  };
  // An empty file leaves the setting at its default, which must turn interpolation on.
  const Case cases[] = {
      {"", true},
      {"\"Interpolated pitch\"=dword:00000000\n", false},
      // The outputs the program mixes itself (one card, direct).
      {"\"Use DirectSound\"=dword:00000000\n\"Interpolated pitch\"=dword:00000000\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const Settings settings = loadSettings(c.lines);
    std::string fatal;
    AudioEngine engine(settings, host_, nullptr, fatal);
    ASSERT_EQ(fatal, "");
    // Every deck slot must be filled, and each deck's output must report the loaded setting.
    for (auto& deck : engine.decks) {
      ASSERT_TRUE(deck);
      EXPECT_EQ(deck->soundOutput().interpolated(), c.interpolated);
    }
  }
}

}  // namespace
}  // namespace mixotron
