#include "mixer/browser/track_entry.h"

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
      // Only a final ".mp3" goes; other extensions stay part of the title.
      NameCase{"Artist - Title.mp3.wav", "Title.mp3.wav", "Artist"},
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
