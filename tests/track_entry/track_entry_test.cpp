#include "mixer/browser/track_entry.h"

#include "common/track_tags.h"

#include <gtest/gtest.h>

#include <cstring>

namespace mixotron {
namespace {

struct NameCase {
  const char* fileName;
  const char* title;
  const char* artist;
};

TEST(ParseTrackNameTest, SplitsFileNamesIntoTitleAndArtist) {
  const NameCase cases[] = {
      NameCase{"Artist - Title.mp3", "Title", "Artist"},
      NameCase{"Artist-Title", "Title", "Artist"},
      NameCase{"One - Two - Three.MP3", "Two - Three", "One"},
      NameCase{"Some_Song.mp3", "Some Song", ""},
      NameCase{"(Artist) - Title.mp3", "- Title", "Artist"},
      NameCase{"(Live.mp3", "", "Live"},
      NameCase{".mp3", ".mp3", ""},
      NameCase{"  Artist  -  Title  ", "Title  ", "Artist"},
      // Underscores become spaces before the leading ones are skipped.
      NameCase{"__(  Band_  )Song.Mp3", "Song", "Band"},
      NameCase{"x.mp3", "x", ""},
      // A final music extension goes, in any case; other extensions stay part of
      // the title, and a name that is only an extension keeps it.
      NameCase{"Artist - Title.mp3.wav", "Title.mp3", "Artist"},
      NameCase{"Artist - Title.FLAC", "Title", "Artist"},
      NameCase{"(Band) Song.opus", "Song", "Band"},
      NameCase{"Artist - Title.m4a.txt", "Title.m4a.txt", "Artist"},
      NameCase{".flac", ".flac", ""},
      NameCase{"x.aiff", "x", ""},
      NameCase{"- Title", "Title", ""},
      NameCase{"Artist -", "", "Artist"},
      NameCase{"   ", "", ""},
      NameCase{"", "", ""},
      NameCase{"()", "", ""}};
  for (const NameCase& c : cases) {
    TrackName name = parseTrackName(c.fileName);
    EXPECT_EQ(name.title, c.title) << "file name: [" << c.fileName << "]";
    EXPECT_EQ(name.artist, c.artist) << "file name: [" << c.fileName << "]";
  }
}

// Each of title and artist comes from its tag when the file has one, else from the
// name; a tempo measured by the mixer wins over the tempo tag.
TEST(TrackNameOfTest, TagsWinFieldByFieldOverTheName) {
  struct TagCase {
    const char* title;
    const char* artist;
    const char* wantTitle;
    const char* wantArtist;
  };
  const TagCase cases[] = {
      {"", "", "Name Title", "Name Artist"},
      {"Tag Title", "Tag Artist", "Tag Title", "Tag Artist"},
      {"Tag Title", "", "Tag Title", "Name Artist"},
      {"", "Tag Artist", "Name Title", "Tag Artist"},
  };
  for (const TagCase& c : cases) {
    TrackTags tags;
    tags.title = c.title;
    tags.artist = c.artist;
    const TrackName name = trackNameOf("Name Artist - Name Title.flac", tags);
    EXPECT_EQ(name.title, c.wantTitle) << c.title << " / " << c.artist;
    EXPECT_EQ(name.artist, c.wantArtist) << c.title << " / " << c.artist;
  }
  EXPECT_EQ(shownTempo(0.0f, 126.0f), 126.0f);
  EXPECT_EQ(shownTempo(127.5f, 126.0f), 127.5f);
  EXPECT_EQ(shownTempo(0.0f, 0.0f), 0.0f);
}

TEST(TrackEntryTest, CloneSharesNothingWithItsSource) {
  auto original = std::make_unique<TrackEntry>(
      TrackEntry{"Artist", "Title", "/music/Artist - Title.mp3", 127.5f, 2048260});
  TrackEntryPtr copy = cloneTrackEntry(*original);
  original->title[0] = 'X';
  freeTrackEntry(original.release());
  EXPECT_EQ(copy->artist, "Artist");
  EXPECT_EQ(copy->title, "Title");
  EXPECT_EQ(copy->path, "/music/Artist - Title.mp3");
  EXPECT_EQ(copy->bpm, 127.5f);
  EXPECT_EQ(copy->status, 2048260);
}

TEST(TrackEntryTest, IconFollowsPlaylistThenHistoryThenCacheState) {
  struct IconCase {
    int32_t status;
    bool inHistory;
    TrackIcon icon;
    int32_t statusAfter;
  };
  const IconCase cases[] = {
      {TRACK_PLAYLIST, true, ICON_PLAYLIST, TRACK_PLAYLIST},
      {0, true, ICON_PLAYED, TRACK_PLAYED},
      {2048260, true, ICON_PLAYED, TRACK_PLAYED},
      {0, false, ICON_NEW, 0},
      {2048260, false, ICON_KNOWN, 2048260},
  };
  for (const IconCase& c : cases) {
    TrackEntry entry{"a", "t", "/p.mp3", 0.0f, c.status};
    EXPECT_EQ(chooseTrackIcon(entry, c.inHistory), c.icon) << "status " << c.status;
    EXPECT_EQ(entry.status, c.statusAfter) << "status " << c.status;
  }
}

TEST(TrackEntryTest, SameTrackNameIsExactAndCaseSensitive) {
  TrackEntry a{"Artist", "Title", "/one/a.mp3", 0, 0};
  TrackEntry b{"Artist", "Title", "/two/b.mp3", 120, 5};
  TrackEntry c{"artist", "Title", "/one/a.mp3", 0, 0};
  EXPECT_TRUE(sameTrackName(a, b));
  EXPECT_FALSE(sameTrackName(a, c));
}

TEST(TrackCellTextTest, ColumnsGiveTitleArtistAndTempo) {
  TrackEntry entry{"The Artist", "The Title", "/x.mp3", 127.96f, 1};
  char buffer[64];
  ASSERT_TRUE(trackCellText(entry, 0, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "The Title");
  ASSERT_TRUE(trackCellText(entry, 1, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "The Artist");
  ASSERT_TRUE(trackCellText(entry, 2, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "128.0");
}

TEST(TrackCellTextTest, UnknownTempoLeavesTheCellAsSupplied) {
  TrackEntry entry{"A", "T", "/x.mp3", 0.0f, 0};
  char buffer[8] = "keep";
  EXPECT_FALSE(trackCellText(entry, 2, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "keep");
  EXPECT_FALSE(trackCellText(entry, 3, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "keep");
}

TEST(TrackCellTextTest, TextIsCutToTheBufferAndTerminated) {
  TrackEntry entry{"", "A rather long title", "/x.mp3", 0.0f, 0};
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  ASSERT_TRUE(trackCellText(entry, 0, buffer, 6));
  EXPECT_STREQ(buffer, "A rat");
  EXPECT_EQ(buffer[6], '#');  // nothing written past the given size
  EXPECT_TRUE(trackCellText(entry, 0, buffer, 0));  // a zero-size buffer stays untouched
  EXPECT_STREQ(buffer, "A rat");
}

}  // namespace
}  // namespace mixotron
