#include "cratefiler/split_entry.h"

#include <gtest/gtest.h>

#include <string>

namespace mixotron::cratefiler {
namespace {

struct SplitCase {
  const char* entry;
  const char* title;
  const char* artist;
  const char* disc;
  const char* folder;
};

TEST(SplitEntry, DerivesTheDisplayFields) {
  const SplitCase cases[] = {
      {"Rock 1=/media/cdrom/Pop/Artist - Title.mp3", "Title", "Artist", "Rock 1",
       "/media/cdrom/Pop/"},
      {"Rock 1=/media/cdrom/(Artist) - Title.mp3", "Title", "Artist", "Rock 1", "/media/cdrom/"},
      {"Rock 1=/media/cdrom/(Artist)Title.MP3", "Title", "Artist", "Rock 1", "/media/cdrom/"},
      {"Rock 1=/media/cdrom/Some_Song.mp3", "Some Song", "", "Rock 1", "/media/cdrom/"},
      {"Rock 1=/media/cdrom/A-B-C.mp3", "B-C", "A", "Rock 1", "/media/cdrom/"},
      {"Rock 1=/media/cdrom/(Live - 1999.mp3", "1999", "(Live", "Rock 1", "/media/cdrom/"},
      // A final music extension goes, in any case; other extensions stay.
      {"Rock 1=/media/cdrom/Intro.wav", "Intro", "", "Rock 1", "/media/cdrom/"},
      {"Rock 1=/media/cdrom/A - B.FLAC", "B", "A", "Rock 1", "/media/cdrom/"},
      {"Rock 1=/media/cdrom/A - B.m4a", "B", "A", "Rock 1", "/media/cdrom/"},
      {"Rock 1=/media/cdrom/A - B.flac.txt", "B.flac.txt", "A", "Rock 1", "/media/cdrom/"},
      {"Rock 1=/media/cdrom/.opus", "", "", "Rock 1", "/media/cdrom/"},
      // Empty names: a file called .mp3, and one of underscores only.
      {"Rock 1=/media/cdrom/.mp3", "", "", "Rock 1", "/media/cdrom/"},
      {"Rock 1=/media/cdrom/___.mp3", "", "", "Rock 1", "/media/cdrom/"},
      // A disc name with "=" is cut at the first one; the rest leads the folder.
      {"Best=Of=/media/cdrom/A - B.mp3", "B", "A", "Best", "Of=/media/cdrom/"},
      // No "=": no disc. An empty disc name: entries start with "=".
      {"/home/dj/A - B.mp3", "B", "A", "", "/home/dj/"},
      {"=/home/dj/A - B.mp3", "B", "A", "", "/home/dj/"},
      // No folder.
      {"Rock=A - B.mp3", "B", "A", "Rock", ""},
      // Control characters are blanks; the bytes of accented letters are not.
      {"Rock=/m/\tArtist\t-\x01Title \r.mp3", "Title", "Artist", "Rock", "/m/"},
      {"Rock=/m/\xC3\x89ric - \xC3\x89t\xC3\xA9.mp3", "\xC3\x89t\xC3\xA9", "\xC3\x89ric", "Rock",
       "/m/"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.entry);
    const EntryFields fields = SplitEntry(test.entry);
    EXPECT_EQ(fields.title, test.title);
    EXPECT_EQ(fields.artist, test.artist);
    EXPECT_EQ(fields.disc, test.disc);
    EXPECT_EQ(fields.folder, test.folder);
  }
}

}  // namespace
}  // namespace mixotron::cratefiler
