#include "common/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/settings_file.h"
#include "tests/support/isolated_test.h"

namespace mixotron {
namespace {

using namespace std::string_literals;
using platform::SettingsKey;
using platform::SettingsValue;
namespace fs = std::filesystem;

const std::string kHeader = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n";

class SettingsTest : public testing::IsolatedTest {
 protected:
  fs::path file() const { return tempDir() / "config" / "Mixotron" / "Mixotron.reg"; }

  // Writes the key with the given value lines.
  void storeValues(const std::string& lines) {
    fs::create_directories(file().parent_path());
    writeBytes(file(), kHeader + lines);
  }

  Settings loadValid() {
    Settings settings;
    std::string fatal;
    EXPECT_TRUE(settings.load(fatal)) << fatal;
    EXPECT_EQ(fatal, "");
    return settings;
  }

  std::optional<SettingsValue> queryStored(std::string_view name) {
    std::optional<SettingsKey> key = SettingsKey::open(file(), kSettingsKeyPath);
    SettingsValue value;
    if (!key || !key->query(name, value)) return std::nullopt;
    return value;
  }
};

void expectDefaults(const Settings& settings) {
  EXPECT_TRUE(settings.optimizedBeatDetection);
  EXPECT_FALSE(settings.useWaveOut);
  EXPECT_FALSE(settings.useGdi);
  EXPECT_FALSE(settings.use3DCard);
  EXPECT_FALSE(settings.useTwoCards);
  EXPECT_FALSE(settings.useMixTable);
  EXPECT_TRUE(settings.swap3DOutput);
  EXPECT_FALSE(settings.soundCardGuid);
  EXPECT_FALSE(settings.soundCard1Guid);
  EXPECT_FALSE(settings.soundCard2Guid);
  EXPECT_FALSE(settings.initialFolder);
  EXPECT_EQ(settings.columnWidths, (std::array<int, 16>{241, 191, 46, 150, 49, 0, 200, 149, 0,
                                                        400, 299, 0, 251, 149, 50, 248}));
  EXPECT_EQ(settings.bandWidths, (std::array<int, 5>{204, 491, 109, 211, 361}));
  EXPECT_TRUE(settings.coolColor);
  EXPECT_TRUE(settings.interpolatedPitch);
  EXPECT_FALSE(settings.headphoneOutput);
}

TEST_F(SettingsTest, EmptyStoreGivesTheDefaults) {
  SCOPED_TRACE("no file");
  expectDefaults(loadValid());

  SCOPED_TRACE("file without the key");
  fs::create_directories(file().parent_path());
  writeBytes(file(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Mixotron]\n\"C0\"=dword:00000001\n");
  expectDefaults(loadValid());

  SCOPED_TRACE("key without values");
  storeValues("");
  expectDefaults(loadValid());
}

TEST_F(SettingsTest, LoadResetsFieldsThatAnEarlierLoadFilled) {
  storeValues("\"Use two cards\"=dword:00000001\n\"Initial folder\"=hex:00,00\n");
  Settings settings = loadValid();
  ASSERT_TRUE(settings.useTwoCards);

  fs::remove(file());
  std::string fatal;
  ASSERT_TRUE(settings.load(fatal));
  expectDefaults(settings);
}

TEST_F(SettingsTest, ReadsEveryStoredValue) {
  storeValues(
      "\"Optimized beat detection\"=dword:00000000\n"
      "\"Use DirectSound\"=dword:00000000\n"
      "\"Use DirectDraw\"=dword:00000000\n"
      "\"Use two cards\"=dword:00000002\n"
      "\"Use mix table\"=dword:ffffffff\n"
      "\"Swap 3D output\"=dword:00000000\n"
      "\"Sound card GUID\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f\n"
      "\"Sound card 1 GUID\"=hex:10,11,12,13,14,15,16,17,18,19,1a,1b,1c,1d,1e,1f\n"
      "\"Sound card 2 GUID\"=hex:20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,2f\n"
      "\"Initial folder\"=hex:04,00,41,42,00,00\n"
      "\"C0\"=dword:00000001\n\"C5\"=dword:00000002\n\"C15\"=dword:00000003\n"
      "\"B0\"=dword:00000004\n\"B4\"=dword:00000005\n"
      "\"Cool Color\"=dword:00000000\n"
      "\"Interpolated pitch\"=dword:00000000\n");
  Settings settings = loadValid();

  EXPECT_FALSE(settings.optimizedBeatDetection);
  EXPECT_TRUE(settings.useWaveOut);
  EXPECT_TRUE(settings.useGdi);
  EXPECT_TRUE(settings.useTwoCards);
  EXPECT_TRUE(settings.useMixTable);
  EXPECT_FALSE(settings.swap3DOutput);
  ASSERT_TRUE(settings.soundCardGuid && settings.soundCard1Guid && settings.soundCard2Guid);
  EXPECT_EQ((*settings.soundCardGuid)[15], 0x0f);
  EXPECT_EQ((*settings.soundCard1Guid)[0], 0x10);
  EXPECT_EQ((*settings.soundCard2Guid)[9], 0x29);
  EXPECT_EQ(settings.initialFolder, (std::vector<uint8_t>{4, 0, 0x41, 0x42, 0, 0}));
  EXPECT_EQ(settings.columnWidths[0], 1);
  EXPECT_EQ(settings.columnWidths[1], 191);
  EXPECT_EQ(settings.columnWidths[5], 2);
  EXPECT_EQ(settings.columnWidths[15], 3);
  EXPECT_EQ(settings.bandWidths, (std::array<int, 5>{4, 491, 109, 211, 5}));
  EXPECT_FALSE(settings.coolColor);
  EXPECT_FALSE(settings.interpolatedPitch);
  EXPECT_FALSE(settings.headphoneOutput);  // the mixing table takes the second output
}

TEST_F(SettingsTest, HardwareChoiceIsValidatedAndDecidesTheHeadphoneOutput) {
  struct Case {
    bool threeD, twoCards, mixTable, waveOut;
    bool valid, headphone;
  };
  const std::vector<Case> cases = {
      // 3D    two    mix    waveOut valid  headphone
      {false, false, false, false, true, false},   // one normal card
      {false, false, false, true, true, false},
      {true, false, false, false, true, true},     // one 3D card
      {true, false, false, true, false, false},    // 3D needs DirectSound
      {false, true, false, false, true, true},     // two cards
      {false, true, false, true, true, true},
      {true, false, true, false, true, false},     // 3D card and mixing table
      {true, false, true, true, false, false},
      {false, true, true, false, true, false},     // two cards and mixing table
      {false, true, true, true, true, false},
      {false, false, true, false, false, false},   // mixing table on one output
      {false, false, true, true, false, false},
      {true, true, false, false, false, false},    // 3D and two cards
      {true, true, false, true, false, false},
      {true, true, true, false, false, false},
      {true, true, true, true, false, false},
  };
  auto dword = [](bool flag) { return flag ? "dword:00000001\n"s : "dword:00000000\n"s; };
  for (const Case& test : cases) {
    SCOPED_TRACE(::testing::Message() << "3D " << test.threeD << " two " << test.twoCards
                                    << " mix " << test.mixTable << " waveOut " << test.waveOut);
    storeValues("\"Use 3D card\"=" + dword(test.threeD) + "\"Use two cards\"=" +
                dword(test.twoCards) + "\"Use mix table\"=" + dword(test.mixTable) +
                "\"Use DirectSound\"=" + dword(!test.waveOut));
    Settings settings;
    std::string fatal;
    EXPECT_EQ(settings.load(fatal), test.valid);
    EXPECT_EQ(fatal, test.valid ? "" : "Actual configuration is invalid ! Please execute the setup program.");
    EXPECT_EQ(isValidHardwareChoice(settings.hardware()), test.valid);
    if (test.valid) {
      EXPECT_EQ(settings.headphoneOutput, test.headphone);
    }
  }
}

TEST_F(SettingsTest, ValueOfWrongTypeOrSizeIsAbsent) {
  struct Case {
    const char* line;
    bool (*keptDefault)(const Settings&);
  };
  const std::vector<Case> cases = {
      {"\"Sound card GUID\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e\n",
       [](const Settings& s) { return !s.soundCardGuid; }},
      {"\"Sound card GUID\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10\n",
       [](const Settings& s) { return !s.soundCardGuid; }},
      {"\"Sound card 1 GUID\"=hex(4):00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f\n",
       [](const Settings& s) { return !s.soundCard1Guid; }},
      {"\"Sound card 2 GUID\"=\"0123456789abcdef\"\n",
       [](const Settings& s) { return !s.soundCard2Guid; }},
      {"\"Use DirectDraw\"=\"0\"\n", [](const Settings& s) { return !s.useGdi; }},
      {"\"Use DirectSound\"=hex(4):00,00\n", [](const Settings& s) { return !s.useWaveOut; }},
      {"\"Use DirectSound\"=hex:00,00,00,00\n", [](const Settings& s) { return !s.useWaveOut; }},
      {"\"Swap 3D output\"=hex(4):00,00,00,00,00\n",
       [](const Settings& s) { return s.swap3DOutput; }},
      {"\"Interpolated pitch\"=\"0\"\n", [](const Settings& s) { return s.interpolatedPitch; }},
      {"\"C0\"=hex(4):05,00\n", [](const Settings& s) { return s.columnWidths[0] == 241; }},
      {"\"B1\"=\"100\"\n", [](const Settings& s) { return s.bandWidths[1] == 491; }},
      {"\"Initial folder\"=\"C:\\\\\"\n", [](const Settings& s) { return !s.initialFolder; }},
      {"\"Initial folder\"=hex(7):04,00,41,42,00,00\n",
       [](const Settings& s) { return !s.initialFolder; }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.line);
    storeValues(test.line);
    EXPECT_TRUE(test.keptDefault(loadValid()));
  }

  SCOPED_TRACE("exactly 16 bytes");
  storeValues("\"Sound card GUID\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f\n");
  EXPECT_TRUE(loadValid().soundCardGuid);
}

TEST_F(SettingsTest, ResultColumnsAllZeroComeBackAtTheirDefaults) {
  storeValues("\"C12\"=dword:00000000\n\"C13\"=dword:00000000\n"
              "\"C14\"=dword:00000000\n\"C15\"=dword:00000000\n\"C11\"=dword:00000007\n");
  Settings settings = loadValid();
  EXPECT_EQ(settings.columnWidths[11], 7);
  EXPECT_EQ(settings.columnWidths[12], 251);
  EXPECT_EQ(settings.columnWidths[13], 149);
  EXPECT_EQ(settings.columnWidths[14], 50);
  EXPECT_EQ(settings.columnWidths[15], 248);

  storeValues("\"C12\"=dword:00000000\n\"C13\"=dword:00000000\n"
              "\"C14\"=dword:00000000\n\"C15\"=dword:00000009\n");
  settings = loadValid();
  EXPECT_EQ(settings.columnWidths[12], 0);
  EXPECT_EQ(settings.columnWidths[13], 0);
  EXPECT_EQ(settings.columnWidths[14], 0);
  EXPECT_EQ(settings.columnWidths[15], 9);
}

TEST_F(SettingsTest, SaveWritesOnlyTheMixersValuesAndKeepsTheRest) {
  const std::string before =
      "REGEDIT4\n"
      "\n"
      "; setup's choice\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n"
      "\"Use DirectSound\"=dword:00000001\n"
      "\"Use two cards\"=dword:00000001\n"
      "\"Sound card 1 GUID\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f\n"
      "\"C0\"=dword:00000001\n"
      "\"Cool Color\"=dword:00000000\n"
      "a damaged line\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\Other]\n"
      "\"C1\"=dword:00000001\n";
  fs::create_directories(file().parent_path());
  writeBytes(file(), before);

  Settings settings = loadValid();
  // What the running mixer may change, and fields it must not write even if changed.
  settings.columnWidths = {50, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  settings.bandWidths = {21, 22, 23, 24, 25};
  settings.initialFolder = std::vector<uint8_t>{3, 0, 0x41, 0, 0};
  settings.useTwoCards = false;
  settings.coolColor = true;
  settings.soundCard1Guid.reset();
  ASSERT_TRUE(settings.save(true));

  std::string expected =
      "REGEDIT4\n"
      "\n"
      "; setup's choice\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n"
      "\"Use DirectSound\"=dword:00000001\n"
      "\"Use two cards\"=dword:00000001\n"
      "\"Sound card 1 GUID\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f\n"
      "\"C0\"=dword:00000032\n"
      "\"Cool Color\"=dword:00000000\n"
      "a damaged line\n"
      "\"Initial folder\"=hex:03,00,41,00,00\n";
  for (int i = 1; i < 16; ++i) {
    char line[40];
    std::snprintf(line, sizeof line, "\"C%d\"=dword:%08x\n", i, i + 1);
    expected += line;
  }
  expected +=
      "\"B0\"=dword:00000015\n\"B1\"=dword:00000016\n\"B2\"=dword:00000017\n"
      "\"B3\"=dword:00000018\n\"B4\"=dword:00000019\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\Other]\n"
      "\"C1\"=dword:00000001\n";
  EXPECT_EQ(readBytes(file()), expected);

  Settings reloaded = loadValid();
  EXPECT_EQ(reloaded.columnWidths, settings.columnWidths);
  EXPECT_EQ(reloaded.bandWidths, settings.bandWidths);
  EXPECT_EQ(reloaded.initialFolder, settings.initialFolder);
  EXPECT_TRUE(reloaded.useTwoCards);
  EXPECT_FALSE(reloaded.coolColor);
}

TEST_F(SettingsTest, InitialFolderIsWrittenOnlyWithSoundItemsOrAsTheDesktop) {
  const std::vector<uint8_t> stored = {5, 0, 1, 2, 3, 0, 0};
  struct Case {
    const char* description;
    std::optional<std::vector<uint8_t>> folder;
    std::vector<uint8_t> expected;
  };
  const std::vector<Case> cases = {
      {"two items", std::vector<uint8_t>{3, 0, 9, 4, 0, 8, 7, 0, 0},
       {3, 0, 9, 4, 0, 8, 7, 0, 0}},
      {"bytes after the ending zero are not part of the list",
       std::vector<uint8_t>{3, 0, 9, 0, 0, 0xEE, 0xEE}, {3, 0, 9, 0, 0}},
      {"ending zero missing", std::vector<uint8_t>{3, 0, 9}, {3, 0, 9, 0, 0}},
      {"second item runs past the end", std::vector<uint8_t>{3, 0, 9, 9, 0, 1},
       {3, 0, 9, 0, 0}},
      {"second item counts 1 byte", std::vector<uint8_t>{3, 0, 9, 1, 0, 0, 0},
       {3, 0, 9, 0, 0}},
      {"the desktop: no item", std::vector<uint8_t>{0, 0}, {0, 0}},
      {"the desktop, bytes after its end", std::vector<uint8_t>{0, 0, 7}, {0, 0}},
      {"no folder", std::nullopt, stored},
      {"empty buffer", std::vector<uint8_t>{}, stored},
      {"one stray byte", std::vector<uint8_t>{7}, stored},
      {"first item counts 1 byte", std::vector<uint8_t>{1, 0, 5, 0, 0}, stored},
      {"first item runs past the end", std::vector<uint8_t>{0xFF, 0xFF, 1, 2}, stored},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.description);
    storeValues("\"Initial folder\"=hex:05,00,01,02,03,00,00\n");
    Settings settings = loadValid();
    settings.initialFolder = test.folder;
    ASSERT_TRUE(settings.save(false));
    EXPECT_EQ(queryStored("Initial folder"), SettingsValue::binary(test.expected));
  }
}

TEST_F(SettingsTest, BandWidthsAreKeptWhenTheRebarWasUnavailable) {
  storeValues("\"B0\"=dword:00000007\n");
  Settings settings = loadValid();
  settings.bandWidths = {1, 2, 3, 4, 5};
  settings.columnWidths[3] = 77;

  ASSERT_TRUE(settings.save(false));
  EXPECT_EQ(queryStored("B0"), SettingsValue::dword(7));
  EXPECT_EQ(queryStored("B1"), std::nullopt);
  EXPECT_EQ(queryStored("C3"), SettingsValue::dword(77));

  ASSERT_TRUE(settings.save(true));
  EXPECT_EQ(queryStored("B0"), SettingsValue::dword(1));
  EXPECT_EQ(queryStored("B4"), SettingsValue::dword(5));
}

TEST_F(SettingsTest, DamagedFileIsReadAsFarAsItIsSoundAndKeptOnSave) {
  const std::string damaged = kHeader +
                              "\"Use DirectSound\"=dword:00000000\n"
                              "\"C2\"=dword:00000021\n"
                              "\0\0\0\0\0\0\0\0\n"
                              "\"Use DirectDraw\"=dword:000"s;
  fs::create_directories(file().parent_path());
  writeBytes(file(), damaged);

  Settings settings = loadValid();
  EXPECT_TRUE(settings.useWaveOut);
  EXPECT_FALSE(settings.useGdi);  // the cut number is not read as 0
  EXPECT_EQ(settings.columnWidths[2], 33);

  ASSERT_TRUE(settings.save(true));
  std::string after = readBytes(file());
  EXPECT_NE(after.find("\0\0\0\0\0\0\0\0\n"s), std::string::npos);
  EXPECT_TRUE(after.ends_with("\n\"Use DirectDraw\"=dword:000"));
  EXPECT_NE(after.find("\"Use DirectSound\"=dword:00000000\n"), std::string::npos);
  const Settings reloaded = loadValid();
  EXPECT_EQ(reloaded.columnWidths, settings.columnWidths);
  EXPECT_FALSE(reloaded.useGdi);
}

TEST_F(SettingsTest, HandTypedShortDwordIsRead) {
  storeValues("\"Use DirectDraw\"=dword:0\n\"Use DirectSound\"=dword:0\n\"C3\"=dword:7b\n");
  Settings settings = loadValid();
  EXPECT_TRUE(settings.useGdi);
  EXPECT_TRUE(settings.useWaveOut);
  EXPECT_EQ(settings.columnWidths[3], 123);
}

TEST_F(SettingsTest, DefaultFileFallsBackToHomeConfigWithoutXdgConfigHome) {
  unsetenv("XDG_CONFIG_HOME");
  Settings settings;
  settings.columnWidths[0] = 123;
  ASSERT_TRUE(settings.save(true));

  fs::path expected = tempDir() / ".config" / "Mixotron" / "Mixotron.reg";
  ASSERT_TRUE(fs::exists(expected));
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_EQ(loadValid().columnWidths[0], 123);
}

TEST_F(SettingsTest, SaveFailsCleanlyWhenTheFolderCannotBeMade) {
  writeBytes(tempDir() / "config" / "Mixotron", "in the way");
  Settings settings;
  EXPECT_FALSE(settings.save(true));
  EXPECT_EQ(readBytes(tempDir() / "config" / "Mixotron"), "in the way");
  // Nothing can be read from there either: the defaults apply.
  expectDefaults(loadValid());
}

}  // namespace
}  // namespace mixotron
