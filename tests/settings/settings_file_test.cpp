/*
 * Tests SettingsKey, the registry-style store kept as a REGEDIT4 text file, and settingsFilePath.
 * A key is made with create or open; set and remove change values, commit writes the file, and
 * query reads a value back. The checks pin the exact text written for each value type and how the
 * reader skips lines it cannot read. They also pin that a rewrite leaves unrelated lines in place
 * and that commit merges with changes another key wrote meanwhile. The rest cover what a failed
 * commit or create leaves behind, and where the file lives for each XDG_CONFIG_HOME value.
 */
#include "platform/settings_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/isolated_test.h"

namespace mixotron::platform {

// Readable failure messages for value comparisons.
void PrintTo(const SettingsValue& value, std::ostream* out) {
  *out << "type " << value.type << " [";
  // The type is printed as a number and each data byte in decimal, because the data is raw bytes
  // that may include zeros.
  for (uint8_t byte : value.data) *out << ' ' << static_cast<int>(byte);
  *out << " ]";
}

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// Every value in these checks is read and written under this one key header.
constexpr std::string_view kKey = "HKEY_LOCAL_MACHINE\\Software\\Mixotron";

class SettingsFileTest : public testing::IsolatedTest {
 protected:
  // Each write and query in these checks goes through this one path in the temporary folder.
  fs::path file() const { return tempDir() / "config" / "Mixotron" / "Mixotron.reg"; }

  void writeFile(const std::string& text) {
    fs::create_directories(file().parent_path());
    writeBytes(file(), text);
  }

  // Opens the key afresh on each call, so the answer reflects the file as it now is, not what a
  // key in memory holds. nullopt means either the key or the value is missing.
  std::optional<SettingsValue> queryStored(std::string_view name) {
    std::optional<SettingsKey> key = SettingsKey::open(file(), kKey);
    SettingsValue value;
    if (!key || !key->query(name, value)) return std::nullopt;
    return value;
  }
};

TEST_F(SettingsFileTest, WritesEachTypeInRegeditFormAndReadsItBack) {
  // One value of each kind the writer handles. That includes quotes and backslashes in names and
  // text, type numbers 7 and 11, data too short or holding a NUL for its type's plain form, and
  // the empty name.
  const std::vector<std::pair<std::string, SettingsValue>> values = {
      {"Use DirectSound", SettingsValue::dword(1)},
      {"Big", SettingsValue::dword(0xDEADBEEF)},
      {"Sound card GUID", SettingsValue::binary({0x3F, 0xA0, 0x11})},
      {"Empty", SettingsValue::binary({})},
      {"Quote \"me\" \\ ok", SettingsValue::text("C:\\dir \"x\"")},
      {"Multi", SettingsValue{7, {0x61, 0x00, 0x00}}},
      {"Qword", SettingsValue{11, {1, 2, 3, 4, 5, 6, 7, 8}}},
      {"Short dword", SettingsValue{kSettingsDword, {0x01, 0x00}}},
      {"Text with NUL", SettingsValue{kSettingsString, {'a', 0, 'b'}}},
      {"", SettingsValue::text("default")},
  };
  std::optional<SettingsKey> key = SettingsKey::create(file(), kKey);
  ASSERT_TRUE(key);
  // The values reach the file in one commit, in the order they were set.
  for (const auto& [name, value] : values) ASSERT_TRUE(key->set(name, value));
  ASSERT_TRUE(key->commit());

  // Data that does not fit its type's plain form, such as a 2-byte dword or text holding a NUL, is
  // written as hex(n) with the type number, so it reads back byte for byte. Type 11 becomes
  // hex(b), and the empty name becomes @.
  EXPECT_EQ(readBytes(file()),
            "REGEDIT4\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n"
            "\"Use DirectSound\"=dword:00000001\n"
            "\"Big\"=dword:deadbeef\n"
            "\"Sound card GUID\"=hex:3f,a0,11\n"
            "\"Empty\"=hex:\n"
            "\"Quote \\\"me\\\" \\\\ ok\"=\"C:\\\\dir \\\"x\\\"\"\n"
            "\"Multi\"=hex(7):61,00,00\n"
            "\"Qword\"=hex(b):01,02,03,04,05,06,07,08\n"
            "\"Short dword\"=hex(4):01,00\n"
            "\"Text with NUL\"=hex(1):61,00,62\n"
            "@=\"default\"\n");

  // Every value must read back equal in type and bytes to what was set.
  for (const auto& [name, value] : values) {
    EXPECT_EQ(queryStored(name), value) << name;
  }
}

// A file's text and, for each name, the value query must return, or nullopt where the reader must
// skip that name.
struct ReadCase {
  const char* description;
  std::string text;
  std::vector<std::pair<std::string, std::optional<SettingsValue>>> expected;
};

TEST_F(SettingsFileTest, ReaderTakesWhatIsSoundAndSkipsTheRest) {
  const std::optional<SettingsValue> absent;
  const std::vector<ReadCase> cases = {
      {"CR LF line ends, also inside a continued list",
       "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\r\n"
       "\"A\"=dword:00000002\r\n\"B\"=\"x\"\r\n\"C\"=hex:01,\\\r\n  02\r\n",
       {{"A", SettingsValue::dword(2)},
        {"B", SettingsValue::text("x")},
        {"C", SettingsValue::binary({1, 2})}}},
      {"no header, comments, blank lines, blanks around '=', any order",
       "; made by hand\n\n[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n; a comment\n\n"
       "\"B\"=dword:00000001\n  \"A\" = hex:01\t\n",
       {{"A", SettingsValue::binary({1})}, {"B", SettingsValue::dword(1)}}},
      {"hex list continued over several lines",
       "[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n\"A\"=hex:01,02,\\\n  03,04,\\\n  05\n"
       "\"B\"=dword:00000001\n",
       {{"A", SettingsValue::binary({1, 2, 3, 4, 5})}, {"B", SettingsValue::dword(1)}}},
      {"other keys and sub-keys are not this key",
       "[HKEY_CURRENT_USER\\Software\\Mixotron]\n\"A\"=dword:00000009\n"
       "[HKEY_LOCAL_MACHINE\\Software\\Mixotron\\Sub]\n\"A\"=dword:00000008\n"
       "[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n\"B\"=dword:00000001\n"
       "[Other]\n\"A\"=dword:00000007\n",
       {{"A", absent}, {"B", SettingsValue::dword(1)}}},
      {"names ignore case; a later duplicate wins, across repeated sections",
       "[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n\"A\"=dword:00000001\n"
       "[hkey_local_machine\\SOFTWARE\\mixotron]\n\"a\"=dword:00000002\n",
       {{"A", SettingsValue::dword(2)}}},
      {"an unreadable duplicate leaves the earlier value",
       "[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n\"A\"=dword:00000001\n\"A\"=dword:zz\n",
       {{"A", SettingsValue::dword(1)}}},
      {"garbage lines",
       "[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\ngarbage here\n\"A\"=dword:00000001\n=\n\"\n"
       "[\n\"X\"\n\"Y\"=\n\"Z\"=-\n\"B\"=dword:00000002\n",
       {{"A", SettingsValue::dword(1)},
        {"B", SettingsValue::dword(2)},
        {"X", absent},
        {"Y", absent},
        {"Z", absent}}},
      {"NUL bytes",
       "[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n\"A\"=dword:00000001\n"
       "\"B\0\"=dword:00000002\n\"C\"=dword:0000\0"
       "003\n\0\0\0\n\"D\"=\"a\0b\"\n\"E\"=hex:01,\0\n\"F\"=dword:00000005\n"s,
       {{"A", SettingsValue::dword(1)},
        {"C", absent},
        {"D", absent},
        {"E", absent},
        {"F", SettingsValue::dword(5)}}},
      {"bad numbers and hex lists",
       "[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n\"A\"=hex:1,02\n\"B\"=hex:0g\n"
       "\"C\"=hex:01,02,\n\"D\"=hex(zz):01\n\"E\"=dword:\n\"F\"=dword:000000001\n"
       "\"G\"=hex:01 02\n\"H\"=dword:-0000001\n\"I\"=hex(4:01\n\"J\"=word:00000001\n"
       "\"K\"=\"text\" trailing\n\"OK\"=dword:00000001\n",
       {{"A", absent},
        {"B", absent},
        {"C", absent},
        {"D", absent},
        {"E", absent},
        {"F", absent},
        {"G", absent},
        {"H", absent},
        {"I", absent},
        {"J", absent},
        {"K", absent},
        {"OK", SettingsValue::dword(1)}}},
      {"dwords typed by hand with fewer digits",
       "[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n\"Use DirectDraw\"=dword:0\n\"B\"=dword:1F\r\n"
       "\"C\"=dword:123\n\"D\"=dword:0 1\n\"E\"=dword:0x1\n\"F\"=dword:2\n",
       {{"Use DirectDraw", SettingsValue::dword(0)},
        {"B", SettingsValue::dword(0x1f)},
        {"C", SettingsValue::dword(0x123)},
        {"D", absent},
        {"E", absent},
        {"F", SettingsValue::dword(2)}}},
      {"file cut inside a dword",
       "[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n\"A\"=dword:00000001\n\"B\"=dword:0000",
       {{"A", SettingsValue::dword(1)}, {"B", absent}}},
      {"file ending on a whole dword without a line end",
       "[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n\"A\"=dword:00000001\n\"B\"=dword:0000000c",
       {{"A", SettingsValue::dword(1)}, {"B", SettingsValue::dword(12)}}},
      {"file cut inside a continued list",
       "[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n\"A\"=dword:00000001\n\"B\"=hex:01,02,\\\n",
       {{"A", SettingsValue::dword(1)}, {"B", absent}}},
      {"file cut inside a name",
       "[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n\"A\"=dword:00000001\n\"Sound ca",
       {{"A", SettingsValue::dword(1)}, {"Sound ca", absent}}},
      {"a continued list broken off by the next value",
       "[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n\"A\"=hex:01,\\\n\"B\"=dword:00000001\n",
       {{"A", absent}, {"B", SettingsValue::dword(1)}}},
      {"typed hex forms, upper-case digits, the default value",
       "[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n\"A\"=hex(4):01,00\n"
       "\"B\"=hex(4):0A,00,00,00\n\"C\"=DWORD:0000000A\n\"D\"=hex(2):41,00\n@=\"def\"\n",
       {{"A", SettingsValue{kSettingsDword, {1, 0}}},
        {"B", SettingsValue::dword(10)},
        {"C", SettingsValue::dword(10)},
        {"D", SettingsValue{2, {0x41, 0}}},
        {"", SettingsValue::text("def")}}},
  };
  // Each case overwrites the file before its queries, so no case sees another's values.
  for (const ReadCase& test : cases) {
    SCOPED_TRACE(test.description);
    writeFile(test.text);
    for (const auto& [name, expected] : test.expected) {
      EXPECT_EQ(queryStored(name), expected) << name;
    }
  }
}

TEST_F(SettingsFileTest, OpenFailsWithoutFileOrKeyButCreateStartsEmpty) {
  // With no file at all, open fails rather than creating one.
  EXPECT_FALSE(SettingsKey::open(file(), kKey));

  writeFile("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"A\"=dword:00000001\n");
  // A file that lacks this key's section fails to open as well.
  EXPECT_FALSE(SettingsKey::open(file(), kKey));

  // create gives a key even though the file has no section for it yet.
  std::optional<SettingsKey> key = SettingsKey::create(file(), kKey);
  ASSERT_TRUE(key);
  SettingsValue value;
  // The other key's value A is not visible through this key.
  EXPECT_FALSE(key->query("A", value));
  // Like a created registry key, the key exists from then on even without values.
  ASSERT_TRUE(key->commit());
  EXPECT_TRUE(SettingsKey::open(file(), kKey));
  // Commit keeps the file's existing lines and appends the new empty section after a blank line.
  EXPECT_EQ(readBytes(file()),
            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"A\"=dword:00000001\n"
            "\n[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n");
}

TEST_F(SettingsFileTest, RewriteChangesOnlyTheNamedValues) {
  // The file mixes CR LF ends, a comment, another key, garbage, NUL bytes, unreadable values, a
  // duplicate differing only in case, a continued hex list and a sub-key.
  writeFile(
      "REGEDIT4\r\n"
      "\r\n"
      "; written by hand\r\n"
      "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
      "\"Keep\"=\"me\"\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\r\n"
      "\"Use 3D card\"=dword:00000001\r\n"
      "garbage line\r\n"
      "\0\0junk\r\n"
      "\"C0\"=dword:zz\r\n"
      "\"C1\"=dword:zz\r\n"
      "\"Old\"=hex:01,\\\r\n"
      "  02\r\n"
      "\"c2\"=dword:00000005\r\n"
      "\"C2\"=dword:00000006\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Mixotron\\Sub]\r\n"
      "\"C0\"=dword:00000001"s);

  std::optional<SettingsKey> key = SettingsKey::create(file(), kKey);
  ASSERT_TRUE(key);
  // C0 exists only as an unreadable line; setting it rewrites that line where it stands.
  key->set("C0", SettingsValue::dword(7));
  // c2 and C2 are one value because names ignore case; after the set, a single C2 line remains.
  key->set("C2", SettingsValue::dword(8));
  // remove matches Old ignoring case and drops both of its lines, continuation included.
  key->remove("old");
  // A new value goes at the end of this key's section, before the blank line and the sub-key's
  // section.
  key->set("New", SettingsValue::dword(1));
  ASSERT_TRUE(key->commit());

  // All line ends come out as LF, while the lines the reader skips, NUL bytes included, are kept
  // as they were.
  EXPECT_EQ(readBytes(file()),
            "REGEDIT4\n"
            "\n"
            "; written by hand\n"
            "[HKEY_CURRENT_USER\\Software\\Other]\n"
            "\"Keep\"=\"me\"\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n"
            "\"Use 3D card\"=dword:00000001\n"
            "garbage line\n"
            "\0\0junk\n"
            "\"C0\"=dword:00000007\n"
            "\"C1\"=dword:zz\n"
            "\"C2\"=dword:00000008\n"
            "\"New\"=dword:00000001\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Mixotron\\Sub]\n"
            "\"C0\"=dword:00000001\n"s);
}

// A rewrite must not give a number cut short the line end that would make it read
// as a whole one.
TEST_F(SettingsFileTest, RewriteKeepsADwordCutShortLastAndUnreadable) {
  // The file ends in a dword cut short, with no line end after it.
  writeFile(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n"
      "\"C0\"=dword:00000001\n\"Use DirectDraw\"=dword:0000");
  std::optional<SettingsKey> key = SettingsKey::create(file(), kKey);
  ASSERT_TRUE(key);
  key->set("C0", SettingsValue::dword(2));
  // The new C1 goes in before the cut line, which stays last.
  key->set("C1", SettingsValue::dword(3));
  ASSERT_TRUE(key->commit());

  EXPECT_EQ(readBytes(file()),
            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n"
            "\"C0\"=dword:00000002\n\"C1\"=dword:00000003\n\"Use DirectDraw\"=dword:0000");
  // The cut line still reads as nothing, as in the reader's cut-file case.
  EXPECT_EQ(queryStored("Use DirectDraw"), std::nullopt);

  // Setting the value itself replaces the broken line with a whole one.
  key->set("Use DirectDraw", SettingsValue::dword(0));
  ASSERT_TRUE(key->commit());
  // Now the file ends on a whole dword and a line end.
  EXPECT_EQ(readBytes(file()),
            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n"
            "\"C0\"=dword:00000002\n\"C1\"=dword:00000003\n\"Use DirectDraw\"=dword:00000000\n");
}

TEST_F(SettingsFileTest, CommitMergesWithWhatAnotherProgramWroteMeanwhile) {
  writeFile(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n"
      "\"Sound card GUID\"=hex:01,02\n\"C0\"=dword:00000001\n");
  std::optional<SettingsKey> mixer = SettingsKey::create(file(), kKey);
  // Both keys are loaded from the same file before either one commits.
  std::optional<SettingsKey> setup = SettingsKey::create(file(), kKey);
  ASSERT_TRUE(mixer && setup);

  setup->set("Use 3D card", SettingsValue::dword(1));
  setup->remove("Sound card GUID");
  // setup commits first, while mixer still holds the file as it was when created.
  ASSERT_TRUE(setup->commit());

  mixer->set("C0", SettingsValue::dword(5));
  // mixer's commit must apply only its own change over the file as it now is. Otherwise Use 3D
  // card would be lost and Sound card GUID would come back.
  ASSERT_TRUE(mixer->commit());

  EXPECT_EQ(queryStored("Use 3D card"), SettingsValue::dword(1));
  EXPECT_EQ(queryStored("Sound card GUID"), std::nullopt);
  EXPECT_EQ(queryStored("C0"), SettingsValue::dword(5));
  // After its commit the key shows the file as it now is.
  SettingsValue seen;
  EXPECT_TRUE(mixer->query("Use 3D card", seen));
}

TEST_F(SettingsFileTest, FailedCommitKeepsTheFileAndThePendingChanges) {
  std::optional<SettingsKey> key = SettingsKey::create(file(), kKey);
  ASSERT_TRUE(key);
  key->set("C0", SettingsValue::dword(5));

  // A folder in the file's place makes reading or writing the file fail.
  fs::create_directories(file());  // something that cannot be read in the file's place
  EXPECT_FALSE(key->commit());
  // The failed commit must leave the folder as it was.
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_FALSE(SettingsKey::create(file(), kKey));
  EXPECT_FALSE(SettingsKey::open(file(), kKey));

  fs::remove(file());
  // The change set before the failure is still pending, and this retry writes it.
  ASSERT_TRUE(key->commit());
  EXPECT_EQ(queryStored("C0"), SettingsValue::dword(5));
}

TEST_F(SettingsFileTest, CreateFailsWhenTheFolderCannotBeMade) {
  // A plain file where the config folder belongs means the folder cannot be made.
  writeBytes(tempDir() / "config" / "Mixotron", "a file, not a folder");
  EXPECT_FALSE(SettingsKey::create(file(), kKey));
  // The failed create must leave that file untouched.
  EXPECT_EQ(readBytes(tempDir() / "config" / "Mixotron"), "a file, not a folder");
}

TEST_F(SettingsFileTest, NameThatCannotBeALineIsRefused) {
  std::optional<SettingsKey> key = SettingsKey::create(file(), kKey);
  ASSERT_TRUE(key);
  // A line end or a NUL in a name is refused, as the name could not stand on one line; refused
  // names are never written.
  EXPECT_FALSE(key->set("two\nlines", SettingsValue::dword(1)));
  EXPECT_FALSE(key->set("nul\0"s, SettingsValue::dword(1)));
  EXPECT_TRUE(key->set("fine", SettingsValue::dword(1)));
  ASSERT_TRUE(key->commit());
  EXPECT_EQ(readBytes(file()),
            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n\"fine\"=dword:00000001\n");
}

TEST_F(SettingsFileTest, WritesThroughASymbolicLink) {
  fs::path target = tempDir() / "dotfiles" / "Mixotron.reg";
  fs::create_directories(target.parent_path());
  fs::create_directories(file().parent_path());
  writeBytes(target, "REGEDIT4\n");
  // file() becomes a symbolic link to a file in another folder.
  fs::create_symlink(target, file());

  std::optional<SettingsKey> key = SettingsKey::create(file(), kKey);
  ASSERT_TRUE(key);
  key->set("A", SettingsValue::dword(1));
  ASSERT_TRUE(key->commit());

  // The link must survive the commit, with the new text landing in its target.
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_EQ(readBytes(target),
            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n\"A\"=dword:00000001\n");
}

TEST_F(SettingsFileTest, FileLivesInTheConfigFolder) {
  struct Case {
    const char* xdgConfigHome;  // nullptr = unset
    fs::path expected;
  };
  // Only an absolute XDG_CONFIG_HOME is used; unset, empty or relative values all fall back to
  // .config under tempDir().
  const std::vector<Case> cases = {
      {"/somewhere/cfg", "/somewhere/cfg/Mixotron/Mixotron.reg"},
      {nullptr, tempDir() / ".config" / "Mixotron" / "Mixotron.reg"},
      {"", tempDir() / ".config" / "Mixotron" / "Mixotron.reg"},
      {"relative/cfg", tempDir() / ".config" / "Mixotron" / "Mixotron.reg"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.xdgConfigHome ? test.xdgConfigHome : "(unset)");
    if (test.xdgConfigHome) {
      // The environment is changed between calls, so settingsFilePath must read it each time it is
      // called.
      setenv("XDG_CONFIG_HOME", test.xdgConfigHome, 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    EXPECT_EQ(settingsFilePath(), test.expected);
  }
}

}  // namespace
}  // namespace mixotron::platform
