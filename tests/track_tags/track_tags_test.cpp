#include "common/track_tags.h"

#include "common/music_files.h"
#include "tests/support/isolated_test.h"
#include "tests/track_tags/tag_fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace mixotron {
namespace {

namespace fs = std::filesystem;
using testing::tagFixture;

struct TagCase {
  const char* file;
  const char* title;
  const char* artist;
  float bpm;
};

// One file of each kind of tag the browser reads.
const TagCase kTaggedFiles[] = {
    {"tagged.mp3", "Mp3 Title", "Mp3 Artist", 128.0f},     // ID3v2 with TBPM
    {"id3v1.mp3", "Old Title", "Old Artist", 0.0f},        // ID3v1 alone
    {"tagged.flac", "Flac Title", "Flac Artist", 126.0f},  // Vorbis comments
    {"tagged.ogg", "Ogg Title", "Ogg Artist", 124.5f},
    {"tagged.opus", "Opus Title", "Opus Artist", 122.0f},
    {"tagged.m4a", "M4a Title", "M4a Artist", 120.0f},  // MP4 atoms with tmpo
    {"tagged.wav", "Wav Title", "Wav Artist", 118.0f},  // an "id3 " chunk
    {"tagged.aiff", "Aiff Title", "Aiff Artist", 116.0f},
    {"info.wav", "Info Title", "Info Artist", 0.0f},  // a RIFF INFO list
};

TEST(TrackTagsTest, EveryFormatGivesItsTitleArtistAndTempo) {
  for (const TagCase& c : kTaggedFiles) {
    SCOPED_TRACE(c.file);
    const TrackTags tags = readTrackTags(tagFixture(c.file).string());
    EXPECT_EQ(tags.title, c.title);
    EXPECT_EQ(tags.artist, c.artist);
    EXPECT_FLOAT_EQ(tags.bpm, c.bpm);
  }
}

// Reads the tags of a damaged file: it must come back, with texts of one line and
// a sensible tempo.
void check(const std::string& path) {
  const TrackTags tags = readTrackTags(path);
  for (const std::string* text : {&tags.title, &tags.artist}) {
    for (char c : *text) EXPECT_GE(static_cast<unsigned char>(c), ' ') << path;
  }
  EXPECT_TRUE(tags.bpm == 0.0f || (tags.bpm > 0.0f && tags.bpm < 1000.0f)) << path;
}

class TrackTagsFileTest : public testing::IsolatedTest {
 protected:
  // A new file each time: rewriting one in place makes the file system flush it
  // before every read.
  std::string copyWith(const std::string& fixture, const std::string& bytes) {
    const fs::path path = tempDir() / (std::to_string(++files_) + fixture);
    writeBytes(path, bytes);
    return path.string();
  }
  int files_ = 0;
};

TEST_F(TrackTagsFileTest, FilesWithoutTagsOrThatAreNoFilesGiveNone) {
  const fs::path fifo = tempDir() / "pipe.flac";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // opening it to read would block
  fs::create_directories(tempDir() / "folder.mp3");
  const std::vector<std::string> paths = {
      tagFixture("untagged.flac").string(),
      tagFixture("Name Artist - Name Title.mp3").string(),
      (tempDir() / "missing.ogg").string(),
      copyWith("empty.m4a", ""),
      copyWith("text.opus", "not music at all"),
      fifo.string(),
      (tempDir() / "folder.mp3").string(),
      "",
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const TrackTags tags = readTrackTags(path);
    EXPECT_EQ(tags.title, "");
    EXPECT_EQ(tags.artist, "");
    EXPECT_EQ(tags.bpm, 0.0f);
  }
}

// Whatever a damaged file holds, reading its tags returns, and what it returns is
// one line of text and a sensible tempo. Each tagged file is cut short at many
// places, has bytes of its tag areas flipped, and is replaced by noise.
TEST_F(TrackTagsFileTest, DamagedFilesNeverCrashTheReader) {
  std::mt19937 random(18);
  for (const TagCase& c : kTaggedFiles) {
    SCOPED_TRACE(c.file);
    const std::string whole = readBytes(tagFixture(c.file));
    ASSERT_GT(whole.size(), 2000u);
    const std::string name = std::string("damaged") + fs::path(c.file).extension().string();
    for (size_t cut : {size_t{1}, size_t{4}, size_t{10}, size_t{12}, size_t{40}, size_t{100},
                       size_t{300}, size_t{1000}, whole.size() / 2, whole.size() - 200,
                       whole.size() - 128, whole.size() - 60, whole.size() - 1}) {
      check(copyWith(name, whole.substr(0, cut)));
    }
    // Tags sit at the start (ID3v2, MP4 and FLAC headers, RIFF and AIFF chunks)
    // and at the end (ID3v1, WAV id3 chunk, MP4 moov after the data).
    for (int flip = 0; flip < 40; ++flip) {
      std::string damaged = whole;
      const size_t span = std::min<size_t>(2048, damaged.size());
      const size_t at = flip % 2 == 0 ? random() % span : damaged.size() - 1 - random() % span;
      damaged[at] = static_cast<char>(damaged[at] ^ (1 + random() % 255));
      check(copyWith(name, damaged));
    }
    std::string noise(4096, '\0');
    for (char& byte : noise) byte = static_cast<char>(random());
    check(copyWith(name, noise));
  }
}

// Hand-made tags whose sizes and counts promise far more than the file holds.
TEST_F(TrackTagsFileTest, SizesThatPromiseTooMuchGiveNoTags) {
  // An ID3v2 header that announces a tag of 256 MB in a file of a few bytes.
  const std::string id3 = std::string("ID3\x04\x00\x00\x7F\x7F\x7F\x7F", 10) + "TIT2";
  check(copyWith("huge.mp3", id3));

  // A FLAC file whose comment list claims four billion comments, the first of
  // them about as long.
  std::string flac = readBytes(tagFixture("tagged.flac"));
  const size_t title = flac.find("TITLE=Flac Title");
  ASSERT_NE(title, std::string::npos);
  std::memset(&flac[title - 8], 0xFF, 8);
  check(copyWith("huge.flac", flac));
}

TEST(TempoOfTagTextTest, ReadsTheTempoATaggerWrote) {
  const std::pair<const char*, float> cases[] = {
      {"128", 128.0f},  {" 127.5 ", 127.5f}, {"127,5", 127.5f}, {"90bpm", 90.0f},
      {"", 0.0f},       {"fast", 0.0f},      {"0", 0.0f},       {"-120", 0.0f},
      {"1000", 0.0f},   {"1e30", 0.0f},      {"nan", 0.0f},     {"inf", 0.0f},
  };
  for (const auto& [text, tempo] : cases) EXPECT_FLOAT_EQ(tempoOfTagText(text), tempo) << text;
}

TEST(MusicFilesTest, KnowsTheExtensionsOfTracksAndPlaylists) {
  const std::pair<const char*, size_t> music[] = {
      {"a.mp3", 4},  {"a.MP3", 4},  {"a.flac", 5}, {"a.Ogg", 4},  {"a.oga", 4},
      {"a.opus", 5}, {"a.wav", 4},  {"a.wave", 5}, {"a.aif", 4},  {"a.AIFF", 5},
      {"a.aifc", 5}, {"a.m4a", 4},  {"a.mp4", 4},  {"a.aac", 4},  {".flac", 5},
      {"a.W64", 4},
      {"a.txt", 0},  {"a.mp3.txt", 0}, {"a.m3u", 0}, {"flac", 0}, {"", 0},
      {"a.wma", 0},  {"a\xC3\x89.FLAC", 5},
  };
  for (const auto& [name, length] : music) {
    EXPECT_EQ(musicExtensionLength(name), length) << name;
    EXPECT_EQ(isMusicFileName(name), length > 0) << name;
  }
  EXPECT_TRUE(isPlaylistFileName("set.m3u"));
  EXPECT_TRUE(isPlaylistFileName("Radio.PLS"));
  EXPECT_FALSE(isPlaylistFileName("set.m3u8"));
  EXPECT_FALSE(isPlaylistFileName("a.mp3"));
}

}  // namespace
}  // namespace mixotron
