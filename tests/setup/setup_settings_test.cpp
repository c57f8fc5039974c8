// The values as the window reads them at start and writes them at close.
#include "setup/setup_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/sound_device_list.h"
#include "tests/support/isolated_test.h"

namespace mixotron::setup {
namespace {

using platform::SettingsKey;

const std::string kHeader = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n";

// "hex:3f,a0,...", as the settings file writes binary data.
std::string hexData(const SoundDeviceId& id) {
  std::string text = "hex:";
  char pair[4];
  for (uint8_t byte : id) {
    std::snprintf(pair, sizeof pair, "%02x,", byte);
    text += pair;
  }
  text.pop_back();
  return text;
}

class SetupSettingsTest : public testing::IsolatedTest {
 protected:
  std::filesystem::path file() const { return tempDir() / "Mixotron.reg"; }

  SettingsKey keyWith(const std::string& lines) {
    writeBytes(file(), kHeader + lines);
    std::optional<SettingsKey> key = SettingsKey::create(file(), kSettingsKeyPath);
    EXPECT_TRUE(key.has_value());
    return std::move(*key);
  }
};

TEST_F(SetupSettingsTest, AbsentValuesGiveTheWindowsDefaults) {
  SetupSettings::Stored stored;
  EXPECT_EQ(SetupSettings::read(keyWith(""), stored), std::nullopt);
  EXPECT_EQ(stored.flags, ConfigurationFlags{});
  EXPECT_TRUE(stored.flags.optimizedBeatDetection && stored.flags.useDirectSound &&
              stored.flags.useDirectDraw);
  EXPECT_FALSE(stored.flags.swap3DOutput);  // unlike the mixer, which takes it as set
  for (const SetupSettings::StoredDevice& device : stored.devices) EXPECT_FALSE(device);
}

TEST_F(SetupSettingsTest, StoredValuesAreRead) {
  SetupSettings::Stored stored;
  const SettingsKey key = keyWith(
      "\"Optimized beat detection\"=dword:00000000\n"
      "\"Use DirectDraw\"=dword:00000000\n"
      "\"Use two cards\"=dword:00000005\n"  // any number but 0 is set
      "\"Swap 3D output\"=dword:00000001\n"
      "\"Sound card 1 GUID\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f\n"
      "\"Sound card 2 GUID\"=hex:aa,bb\n");
  ASSERT_EQ(SetupSettings::read(key, stored), std::nullopt);
  EXPECT_FALSE(stored.flags.optimizedBeatDetection);
  EXPECT_TRUE(stored.flags.useDirectSound);
  EXPECT_FALSE(stored.flags.useDirectDraw);
  EXPECT_TRUE(stored.flags.useTwoCards);
  EXPECT_TRUE(stored.flags.swap3DOutput);
  EXPECT_FALSE(stored.devices[SetupSettings::kSoundCard]);
  EXPECT_EQ(stored.devices[SetupSettings::kSoundCard1],
            (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  // Shorter than an identifier: kept, to match no device (the list's first entry).
  EXPECT_EQ(stored.devices[SetupSettings::kSoundCard2], (std::vector<uint8_t>{0xaa, 0xbb}));
}

// A value that cannot be read names itself; the first in the stored order wins.
TEST_F(SetupSettingsTest, ValueOfTheWrongTypeOrSizeIsAnErrorNamingIt) {
  struct Case {
    std::string lines;
    std::string name;
    std::string problem;
  };
  const std::string seventeen = "hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11\n";
  const Case cases[] = {
      {"\"Use 3D card\"=\"1\"\n", "Use 3D card", "is stored as text"},
      {"\"Use DirectSound\"=hex:01,00,00,00\n", "Use DirectSound", "is stored as binary data"},
      {"\"Swap 3D output\"=hex(4):01,00\n", "Swap 3D output", "as a number of 2 bytes"},
      {"\"Interpolated pitch\"=\"0\"\n", "Interpolated pitch", "is stored as text"},
      {"\"Tempo range\"=\"70\"\n", "Tempo range", "is stored as text"},
      {"\"Tempo range\"=dword:00000041\n", "Tempo range", "holds 65"},
      {"\"Sound card GUID\"=\"{3F2504E0}\"\n", "Sound card GUID", "is stored as text"},
      {"\"Sound card 1 GUID\"=dword:00000001\n", "Sound card 1 GUID", "is stored as a number"},
      {"\"Sound card 2 GUID\"=" + seventeen, "Sound card 2 GUID", "holds 17 bytes"},
      {"\"Sound card GUID\"=" + seventeen + "\"Use mix table\"=\"yes\"\n", "Use mix table",
       "as text"},
  };
  for (const Case& c : cases) {
    SetupSettings::Stored stored;
    const std::optional<SetupSettings::ReadError> error =
        SetupSettings::read(keyWith(c.lines), stored);
    ASSERT_TRUE(error.has_value()) << c.lines;
    EXPECT_EQ(error->valueName, c.name) << c.lines;
    EXPECT_NE(error->problem.find(c.problem), std::string::npos) << error->problem;
    const std::string message = SetupSettings::readErrorMessage(*error, file());
    EXPECT_NE(message.find("\"" + c.name + "\""), std::string::npos) << message;
    EXPECT_NE(message.find(file().string()), std::string::npos) << message;
  }
}

TEST_F(SetupSettingsTest, AllTenValuesAreWrittenInTheirFixedOrder) {
  SettingsKey key = keyWith("");
  ConfigurationFlags flags;
  flags.useDirectDraw = false;
  flags.use3DCard = true;
  flags.useMixTable = true;
  const SoundDeviceId card = platform::soundDeviceIdOf("USB Audio");
  SetupSettings::write(key, flags, {card, std::nullopt, std::nullopt});
  ASSERT_TRUE(key.commit());
  EXPECT_EQ(readBytes(file()), kHeader +
                                   "\"Optimized beat detection\"=dword:00000001\n"
                                   "\"Use DirectSound\"=dword:00000001\n"
                                   "\"Use DirectDraw\"=dword:00000000\n"
                                   "\"Use 3D card\"=dword:00000001\n"
                                   "\"Use two cards\"=dword:00000000\n"
                                   "\"Use mix table\"=dword:00000001\n"
                                   "\"Swap 3D output\"=dword:00000000\n"
                                   "\"Interpolated pitch\"=dword:00000001\n"
                                   "\"Tempo range\"=dword:00000000\n"
                                   "\"Sound card GUID\"=" +
                                   hexData(card) + "\n");
}

// The default device is stored as no value: what an earlier close wrote goes,
// and the mixer's own values around it stay.
TEST_F(SetupSettingsTest, DefaultDeviceDeletesItsValueAndLeavesTheMixersValues) {
  SettingsKey key = keyWith(
      "\"C0\"=dword:000000f1\n"
      "\"Sound card GUID\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f\n"
      "\"Sound card 2 GUID\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f\n"
      "\"Initial folder\"=hex:00,00\n");
  const SoundDeviceId card = platform::soundDeviceIdOf("USB Audio");
  SetupSettings::write(key, ConfigurationFlags{}, {std::nullopt, card, std::nullopt});
  ASSERT_TRUE(key.commit());

  const std::optional<SettingsKey> reread = SettingsKey::open(file(), kSettingsKeyPath);
  ASSERT_TRUE(reread);
  platform::SettingsValue value;
  EXPECT_FALSE(reread->query(kSoundCardGuidValue, value));
  EXPECT_FALSE(reread->query(kSoundCard2GuidValue, value));
  ASSERT_TRUE(reread->query(kSoundCard1GuidValue, value));
  EXPECT_EQ(value, platform::SettingsValue::binary({card.begin(), card.end()}));
  EXPECT_TRUE(reread->query("C0", value));
  EXPECT_TRUE(reread->query(kInitialFolderValue, value));
}

}  // namespace
}  // namespace mixotron::setup
