// The tags of music files reach every list a track goes through: the file list, the
// playlist's entries, the entries dragged out of the database search.
#include "mixer/browser/database_text.h"
#include "mixer/browser/folder_listing.h"
#include "mixer/browser/playlist_and_history.h"
#include "mixer/browser/track_list.h"
#include "mixer/deck/track_info_cache.h"
#include "tests/support/isolated_test.h"
#include "tests/track_tags/tag_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace mixotron {
namespace {

namespace fs = std::filesystem;
using testing::tagFixture;

constexpr int32_t kToday = 2048260;

struct Shown {
  std::string title;
  std::string artist;
  float bpm;
};

// What each fixture shows in a list: its tags, or its name where it has none.
const std::map<std::string, Shown> kShown = {
    {"tagged.mp3", {"Mp3 Title", "Mp3 Artist", 128.0f}},
    {"id3v1.mp3", {"Old Title", "Old Artist", 0.0f}},
    {"Name Artist - Name Title.mp3", {"Name Title", "Name Artist", 0.0f}},
    {"tagged.flac", {"Flac Title", "Flac Artist", 126.0f}},
    {"untagged.flac", {"untagged", "", 0.0f}},
    {"tagged.ogg", {"Ogg Title", "Ogg Artist", 124.5f}},
    {"tagged.opus", {"Opus Title", "Opus Artist", 122.0f}},
    {"tagged.m4a", {"M4a Title", "M4a Artist", 120.0f}},
    {"tagged.wav", {"Wav Title", "Wav Artist", 118.0f}},
    {"tagged.aiff", {"Aiff Title", "Aiff Artist", 116.0f}},
    {"info.wav", {"Info Title", "Info Artist", 0.0f}},
};

TrackInfo measured(const std::string& path, uint32_t size, float bpm) {
  TrackInfo info;
  info.sizeKey = size;
  info.nameSum = TrackInfoCache::nameSumOf(path);
  info.bpm = bpm;
  return info;
}

class TagsInListsTest : public testing::IsolatedTest {
 protected:
  void SetUp() override {
    IsolatedTest::SetUp();
    music_ = tempDir() / "home" / "Music";
    fs::create_directories(music_);
    for (const auto& [name, shown] : kShown) fs::copy_file(tagFixture(name), music_ / name);
    writeBytes(music_ / "notes.txt", "not a track");
    writeBytes(music_ / "cover.flac.jpg", "not a track");
    writeBytes(music_ / "set.m3u", "tagged.flac\n");
  }

  ShellNamespace shell() const {
    return ShellNamespace((tempDir() / "home").string(), (tempDir() / "no-mounts").string());
  }

  fs::path music_;
};

// A folder of every format lists each track with its tags; the tempo the mixer
// measured wins over the tag, and the history is asked by the tagged names.
TEST_F(TagsInListsTest, TheFileListShowsEveryFormatByItsTags) {
  TrackInfoCache cache(tempDir() / "test.idb", false, kToday);
  const uint32_t flacSize = static_cast<uint32_t>(fs::file_size(music_ / "tagged.flac"));
  cache.store(measured("/x/tagged.flac", flacSize, 131.5f));
  std::vector<std::string> asked;
  InHistory history = [&](const std::string& title, const std::string& artist) {
    asked.push_back(title + " / " + artist);
    return title == "Ogg Title" && artist == "Ogg Artist";
  };

  TrackList list;
  refillFileList(list, shell(), *shell().listOf(music_.string()), &cache, history);

  ASSERT_EQ(list.size(), kShown.size() + 1);  // and the playlist file, last
  EXPECT_EQ(list.entry(list.size() - 1).status, TRACK_PLAYLIST);
  EXPECT_EQ(list.entry(list.size() - 1).title, "set.m3u");
  for (size_t i = 0; i + 1 < list.size(); ++i) {
    const TrackEntry& entry = list.entry(i);
    const std::string name = fs::path(entry.path).filename().string();
    SCOPED_TRACE(name);
    ASSERT_EQ(kShown.count(name), 1u);
    const Shown& shown = kShown.at(name);
    EXPECT_EQ(entry.title, shown.title);
    EXPECT_EQ(entry.artist, shown.artist);
    if (name == "tagged.flac") {
      EXPECT_EQ(entry.bpm, 131.5f);  // measured
      EXPECT_EQ(entry.status, kToday);
    } else {
      EXPECT_FLOAT_EQ(entry.bpm, shown.bpm);  // tagged, still a new track
      EXPECT_EQ(entry.status, name == "tagged.ogg" ? TRACK_PLAYED : 0);
      EXPECT_EQ(list.icon(i), name == "tagged.ogg" ? ICON_PLAYED : ICON_NEW);
    }
  }
  EXPECT_NE(std::find(asked.begin(), asked.end(), "Wav Title / Wav Artist"), asked.end());
}

TEST_F(TagsInListsTest, WithoutTagReadingTheNamesGiveTheTitles) {
  TrackList list;
  refillFileList(list, shell(), *shell().listOf(music_.string()), nullptr, nullptr,
                 TagReading::Off);
  ASSERT_EQ(list.size(), kShown.size() + 1);
  for (size_t i = 0; i + 1 < list.size(); ++i) {
    const TrackEntry& entry = list.entry(i);
    const TrackName byName = parseTrackName(fs::path(entry.path).filename().string());
    EXPECT_EQ(entry.title, byName.title);
    EXPECT_EQ(entry.bpm, 0.0f);
  }
}

class NoDecks : public DeckSlots {
 public:
  int activeDeck() const override { return 0; }
  bool deckEmpty(int) const override { return true; }
  void loadTrack(int, const TrackEntry&) override {}
  const TrackEntry* deckEntry(int) const override { return nullptr; }
};

// A playlist's entries show the tags of the files at hand and the names of the
// others.
TEST_F(TagsInListsTest, PlaylistEntriesShowTheirFilesTags) {
  writeBytes(music_ / "mixed.m3u", "tagged.opus\nmissing - gone.ogg\nuntagged.flac\n");
  TrackList files, playlist, history;
  NoDecks decks;
  std::atomic<bool> autoMix{false};
  TrackInfoCache cache(tempDir() / "test.idb", false, kToday);
  PlaylistAndHistory rules(files, playlist, history, &cache, decks, autoMix);

  const std::vector<TrackEntryPtr> entries = rules.readPlaylistFile((music_ / "mixed.m3u").string());

  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0]->title, "Opus Title");
  EXPECT_EQ(entries[0]->artist, "Opus Artist");
  EXPECT_EQ(entries[0]->bpm, 122.0f);
  EXPECT_EQ(entries[1]->title, "gone");
  EXPECT_EQ(entries[1]->artist, "missing");
  EXPECT_EQ(entries[2]->title, "untagged");
  EXPECT_EQ(entries[2]->path, (music_ / "untagged.flac").string());
}

// The database holds paths only; a dragged result shows its file's tags when the
// file is at hand, and its name when the disc is not in the drive.
TEST_F(TagsInListsTest, DatabaseEntriesShowTagsOfFilesAtHand) {
  const TrackEntryPtr atHand = databaseLineEntry("Rock=" + (music_ / "tagged.m4a").string());
  EXPECT_EQ(atHand->title, "M4a Title");
  EXPECT_EQ(atHand->artist, "M4a Artist");
  EXPECT_EQ(atHand->bpm, 0.0f);
  EXPECT_EQ(atHand->status, 0);
  EXPECT_EQ(atHand->path, (music_ / "tagged.m4a").string());

  const TrackEntryPtr away = databaseLineEntry("Rock=/media/cdrom/Band - Song.flac");
  EXPECT_EQ(away->title, "Song");
  EXPECT_EQ(away->artist, "Band");
  EXPECT_EQ(databaseCellText("Rock=/media/cdrom/Band - Song.flac", 0), "Song");
}

}  // namespace
}  // namespace mixotron
