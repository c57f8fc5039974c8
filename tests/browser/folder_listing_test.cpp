/*
 * Tests how a folder becomes file-list rows. listFolderFiles picks a folder's visible tracks and
 * playlist files and follows links to their final targets. makeFileEntry turns each ListedFile
 * into a TrackEntry and an icon, using a TrackInfoCache and a history check. refillFileList
 * replaces a TrackList's rows with a sorted listing of a folder. The fixture builds a home holding
 * a Music folder and an Elsewhere folder that links point into.
 */
#include "mixer/browser/folder_listing.h"

#include "mixer/browser/track_list.h"
#include "mixer/browser/track_order.h"
#include "mixer/deck/track_info_cache.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <tuple>

namespace mixotron {

// Beside ListedFile, where the comparisons of the test framework look for them.
static bool operator==(const ListedFile& a, const ListedFile& b) {
  // Only display name, path and size decide equality in these tests.
  return std::tie(a.displayName, a.path, a.size) == std::tie(b.displayName, b.path, b.size);
}

// Lets a failing EXPECT_EQ print the three fields instead of raw bytes.
static void PrintTo(const ListedFile& file, std::ostream* out) {
  *out << "{" << file.displayName << ", " << file.path << ", " << file.size << "}";
}

namespace {

namespace fs = std::filesystem;

constexpr int32_t kToday = 2048260;  // 4 April 2000

// home/Music holds what a DJ's folder holds; home/Elsewhere what its links lead to.
class FolderListingTest : public testing::IsolatedTest {
 protected:
  void SetUp() override {
    IsolatedTest::SetUp();
    // Links in fillExampleFolder climb from Music to Elsewhere with "../", so both folders must
    // share the home parent.
    home_ = tempDir() / "home";
    music_ = home_ / "Music";
    elsewhere_ = home_ / "Elsewhere";
    fs::create_directories(music_);
    fs::create_directories(elsewhere_);
    writeBytes(elsewhere_ / "Real Song.mp3", std::string(300, 's'));
    writeBytes(elsewhere_ / "readme.txt", "r");
    writeBytes(elsewhere_ / "party.M3U", "#EXTM3U\n");
  }

  ShellNamespace shell() const {
    // The namespace is rooted at home; the mounts folder named here is never created by these
    // tests.
    return ShellNamespace(home_.string(), (tempDir() / "no-mounts").string());
  }
  std::vector<ListedFile> listed(const fs::path& folder) const {
    std::vector<ListedFile> files = listFolderFiles(shell(), *shell().listOf(folder.string()));
    // Sorting by display name keeps the expected vectors from depending on the order the folder is
    // read in; byte order puts the upper-case names before "list.m3u".
    std::sort(files.begin(), files.end(), [](const ListedFile& a, const ListedFile& b) {
      return a.displayName < b.displayName;
    });
    return files;
  }
  // Where an existing file really is, as a link's final target names it.
  static std::string real(const fs::path& path) { return fs::canonical(path).string(); }

  // A folder of every kind the list meets: two tracks, a link to a track
  // elsewhere, two playlist files and a text file.
  void fillExampleFolder() const {
    // Sizes 100, 200 and 300 (the link's target) let each expected row name its size. The playlist
    // files list -1, and notes.txt is left out.
    writeBytes(music_ / "Artist - Title.mp3", std::string(100, 'a'));
    writeBytes(music_ / "Other.MP3", std::string(200, 'o'));
    // The relative target is resolved from Music, so the listed path is the canonical path in
    // Elsewhere.
    fs::create_symlink("../Elsewhere/Real Song.mp3", music_ / "Song.mp3");
    writeBytes(music_ / "list.m3u", "#EXTM3U\n");
    writeBytes(music_ / "list.pls", "[playlist]\n");
    writeBytes(music_ / "notes.txt", "n");
  }

  fs::path home_, music_, elsewhere_;
};

TEST_F(FolderListingTest, ListsTracksLinksAndPlaylistFiles) {
  fillExampleFolder();
  // Extensions match in any letter case, as ".MP3" shows. A link lists its target's real path and
  // size, and playlist files list a size of -1.
  EXPECT_EQ(listed(music_),
            (std::vector<ListedFile>{
                {"Artist - Title.mp3", (music_ / "Artist - Title.mp3").string(), 100},
                {"Other.MP3", (music_ / "Other.MP3").string(), 200},
                {"Song.mp3", real(elsewhere_ / "Real Song.mp3"), 300},
                {"list.m3u", (music_ / "list.m3u").string(), -1},
                {"list.pls", (music_ / "list.pls").string(), -1},
            }));
}

TEST_F(FolderListingTest, ALinkIsJudgedByItsTarget) {
  // Each link's own name says ".mp3": only the target decides.
  fs::create_directory_symlink(elsewhere_, music_ / "Crate.mp3");
  fs::create_symlink(elsewhere_ / "readme.txt", music_ / "Readme.mp3");
  fs::create_symlink(elsewhere_ / "party.M3U", music_ / "Party");
  // These are two links to absent targets, one absolute and one relative; the relative one is
  // listed as written, joined to Music with its ".." kept.
  fs::create_symlink(tempDir() / "Gone" / "lost track.mp3", music_ / "Lost.mp3");
  fs::create_symlink("../Gone/other.mp3", music_ / "Lost too.mp3");
  // Chain points at Song before Song exists; links are judged at listing time, so Chain resolves
  // through Song to Real Song.
  fs::create_symlink(music_ / "Song.mp3", music_ / "Chain.mp3");
  fs::create_symlink("../Elsewhere/Real Song.mp3", music_ / "Song.mp3");
  // Loop points at itself, so following it never reaches a file.
  fs::create_symlink(music_ / "Loop.mp3", music_ / "Loop.mp3");

  EXPECT_EQ(listed(music_),
            (std::vector<ListedFile>{
                {"Chain.mp3", real(elsewhere_ / "Real Song.mp3"), 300},
                // A link to itself leads nowhere, like one whose target is gone.
                {"Loop.mp3", (music_ / "Loop.mp3").string(), 0},
                // Listed even though the target is gone: loading it fails on the deck.
                {"Lost too.mp3", (music_ / "../Gone/other.mp3").string(), 0},
                {"Lost.mp3", (tempDir() / "Gone" / "lost track.mp3").string(), 0},
                {"Party", real(elsewhere_ / "party.M3U"), -1},
                {"Song.mp3", real(elsewhere_ / "Real Song.mp3"), 300},
            }));
}

TEST_F(FolderListingTest, HiddenEntriesFoldersAndOddFilesAreLeftOut) {
  // Hidden names, hidden folders, a folder named .mp3 and a FIFO are all left out. A visible link
  // to a hidden file is listed with the hidden target's path and its size of 1.
  writeBytes(music_ / ".hidden.mp3", "h");
  fs::create_directories(music_ / ".Hidden Folder");
  writeBytes(music_ / ".Hidden Folder" / "inside.mp3", "i");
  fs::create_directories(music_ / "Sub.mp3");
  fs::create_symlink(music_ / ".hidden.mp3", music_ / "Visible.mp3");
  ASSERT_EQ(::mkfifo((music_ / "Pipe.mp3").c_str(), 0600), 0);

  EXPECT_EQ(listed(music_), (std::vector<ListedFile>{
                                {"Visible.mp3", real(music_ / ".hidden.mp3"), 1}}));
  // A folder that does not exist lists nothing, and so does the desktop.
  EXPECT_TRUE(listed(music_ / "Gone").empty());
  EXPECT_TRUE(listFolderFiles(shell(), ShellNamespace::desktop()).empty());
}

class FileEntryTest : public FolderListingTest {
 protected:
  // Builds a cache record keyed by a 32-bit size and the name sum of a path, carrying a tempo.
  TrackInfo recordOf(const std::string& path, uint32_t size, float bpm) const {
    TrackInfo info;
    info.sizeKey = size;
    info.nameSum = TrackInfoCache::nameSumOf(path);
    info.bpm = bpm;
    return info;
  }
};

TEST_F(FileEntryTest, TracksTakeTheirTempoAndDateFromTheCache) {
  fillExampleFolder();
  // Tracks this cache finds show its third argument, kToday, as their status.
  TrackInfoCache cache(tempDir() / "test.idb", false, kToday);
  cache.store(recordOf((music_ / "Artist - Title.mp3").string(), 100, 128.5f));
  // The record's folder differs from the target's, yet Song.mp3 finds it, so the folder in the
  // stored path need not match.
  cache.store(recordOf("/anywhere/Real Song.mp3", 300, 97.0f));  // by the target's name
  // The name matches, but 201 is not 200, so Other.MP3 stays new with tempo 0.
  cache.store(recordOf("/anywhere/Other.MP3", 201, 140.0f));     // another size: not it

  struct Expected {
    std::string title, artist;
    float bpm;
    int32_t status;
    int icon;
  };
  // Track titles drop the extension and are cut at " - ". Song.mp3 takes its title from its own
  // display name, not from its target's. Playlist files keep the full name as title, with status
  // TRACK_PLAYLIST.
  std::vector<std::pair<std::string, Expected>> expected = {
      {"Artist - Title.mp3", {"Title", "Artist", 128.5f, kToday, ICON_KNOWN}},
      {"Other.MP3", {"Other", "", 0.0f, 0, ICON_NEW}},
      {"Song.mp3", {"Song", "", 97.0f, kToday, ICON_KNOWN}},
      {"list.m3u", {"list.m3u", "", 0.0f, TRACK_PLAYLIST, ICON_PLAYLIST}},
      {"list.pls", {"list.pls", "", 0.0f, TRACK_PLAYLIST, ICON_PLAYLIST}},
  };
  std::vector<ListedFile> files = listed(music_);
  ASSERT_EQ(files.size(), expected.size());
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& [name, want] = expected[i];
    ASSERT_EQ(files[i].displayName, name);
    // No history is passed, so known tracks show ICON_KNOWN, with their cache date as status.
    FileListItem item = makeFileEntry(files[i], &cache, nullptr);
    EXPECT_EQ(item.entry->path, files[i].path) << name;
    EXPECT_EQ(item.entry->title, want.title) << name;
    EXPECT_EQ(item.entry->artist, want.artist) << name;
    EXPECT_EQ(item.entry->bpm, want.bpm) << name;
    EXPECT_EQ(item.entry->status, want.status) << name;
    EXPECT_EQ(item.icon, want.icon) << name;
  }
}

TEST_F(FileEntryTest, TheHistoryMarksATrackPlayedButNeverAPlaylistFile) {
  TrackInfoCache cache(tempDir() / "test.idb", false, kToday);
  cache.store(recordOf("/m/Artist - Title.mp3", 100, 128.0f));
  std::vector<std::pair<std::string, std::string>> asked;
  // Records each question, so the test can check that the history is asked about tracks only.
  InHistory history = [&](const std::string& title, const std::string& artist) {
    asked.emplace_back(title, artist);
    return title == "Title" && artist == "Artist";
  };

  // The track is found in the cache and confirmed by the history: status TRACK_PLAYED replaces the
  // date, while the tempo still comes from the cache.
  FileListItem played =
      makeFileEntry({"Artist - Title.mp3", "/m/Artist - Title.mp3", 100}, &cache, history);
  EXPECT_EQ(played.entry->status, TRACK_PLAYED);
  EXPECT_EQ(played.entry->bpm, 128.0f);
  EXPECT_EQ(played.icon, ICON_PLAYED);

  FileListItem other =
      makeFileEntry({"artist - title.mp3", "/m/artist - title.mp3", 100}, &cache, history);
  EXPECT_EQ(other.icon, ICON_NEW);  // the history compares letter case too

  InHistory everything = [](const std::string&, const std::string&) { return true; };
  // A history that says yes to everything still leaves a playlist file as TRACK_PLAYLIST.
  FileListItem playlist =
      makeFileEntry({"Artist - Title.m3u", "/m/Artist - Title.m3u", -1}, &cache, everything);
  EXPECT_EQ(playlist.entry->status, TRACK_PLAYLIST);
  EXPECT_EQ(playlist.icon, ICON_PLAYLIST);

  // There are two questions, one per track; the playlist call asked nothing.
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{{"Title", "Artist"},
                                                                     {"title", "artist"}}));
}

TEST_F(FileEntryTest, WithoutACacheOrWithADamagedDateATrackIsNew) {
  // A null cache and a null history are accepted, and underscores in the name become spaces in the
  // title.
  FileListItem noCache = makeFileEntry({"Some_Song.mp3", "/m/Some_Song.mp3", 5}, nullptr, nullptr);
  EXPECT_EQ(noCache.entry->title, "Some Song");
  EXPECT_EQ(noCache.entry->bpm, 0.0f);
  EXPECT_EQ(noCache.entry->status, 0);
  EXPECT_EQ(noCache.icon, ICON_NEW);

  // A cache whose dates read below zero must not turn a track into a playlist file.
  TrackInfoCache damaged(tempDir() / "damaged.idb", false, TRACK_PLAYLIST);
  damaged.store(recordOf("/m/Song.mp3", 5, 120.0f));
  FileListItem item = makeFileEntry({"Song.mp3", "/m/Song.mp3", 5}, &damaged, nullptr);
  // The found record still gives tempo 120, but the negative date becomes status 0 and the icon
  // stays ICON_NEW.
  EXPECT_EQ(item.entry->status, 0);
  EXPECT_EQ(item.entry->bpm, 120.0f);
  EXPECT_EQ(item.icon, ICON_NEW);
}

TEST_F(FileEntryTest, AFileOverFourGigabytesIsLookedUpByItsLowBits) {
  TrackInfoCache cache(tempDir() / "test.idb", false, kToday);
  cache.store(recordOf("/m/Long Mix.mp3", 7, 125.0f));
  // The size 2^32 + 7 = 4294967303 keeps only its low 32 bits, 7, as the lookup key, so the record
  // stored under 7 is found.
  FileListItem item = makeFileEntry({"Long Mix.mp3", "/m/Long Mix.mp3", (int64_t{1} << 32) + 7},
                                    &cache, nullptr);
  EXPECT_EQ(item.entry->bpm, 125.0f);
}

// After a refill the list holds newest dates first, then tracks the cache does not
// know, and the playlist files last.
TEST_F(FileEntryTest, TheRefilledExampleFolderEndsWithItsPlaylistFiles) {
  fillExampleFolder();
  writeBytes(music_ / "Older.mp3", std::string(50, 'x'));
  // Two caches with dates kToday and kToday - 30, so the two known tracks differ only in date.
  TrackInfoCache newer(tempDir() / "newer.idb", false, kToday);
  newer.store(recordOf("/x/Artist - Title.mp3", 100, 128.0f));
  TrackInfoCache older(tempDir() / "older.idb", false, kToday - 30);
  older.store(recordOf("/x/Older.mp3", 50, 100.0f));

  TrackList list;
  for (const ListedFile& file : listFolderFiles(shell(), *shell().listOf(music_.string()))) {
    // Older.mp3 is looked up in the older cache and every other file in the newer one, which knows
    // only Artist - Title.
    const TrackInfoCache* cache = file.displayName == "Older.mp3" ? &older : &newer;
    FileListItem item = makeFileEntry(file, cache, nullptr);
    // Inserting each row at row 0 mimics one insertion at a time before the sort.
    list.insert(0, std::move(item.entry), item.icon);
  }
  list.sort([](const TrackEntry& a, const TrackEntry& b) {
    return compareFileEntries(a, b, kSortAfterRefill);
  });

  ASSERT_EQ(list.size(), 6u);
  // Six rows: Title (kToday) before Older (30 less), then Other and Song, which neither cache
  // knows, then the two playlist files.
  EXPECT_EQ(list.entry(0).title, "Title");
  EXPECT_EQ(list.entry(1).title, "Older");
  EXPECT_EQ(list.icon(2), ICON_NEW);
  EXPECT_EQ(list.icon(3), ICON_NEW);
  EXPECT_EQ(list.icon(4), ICON_PLAYLIST);
  EXPECT_EQ(list.icon(5), ICON_PLAYLIST);
}

// Tune i belongs to Artist i % 3, so artists repeat while titles stay distinct.
std::string tuneName(int i) {
  return "Artist " + std::to_string(i % 3) + " - Tune " + std::to_string(i) + ".mp3";
}

// The refill places the whole folder at once, then sorts: the list must read as
// if every file had been inserted at the top in the folder's order and then sorted,
// ties included (equal dates keep that order: the reverse of the folder's).
TEST_F(FileEntryTest, ARefillShowsTheRowsOfOneInsertionAtATime) {
  fillExampleFolder();
  for (int i = 0; i < 12; ++i) {
    writeBytes(music_ / tuneName(i), std::string(static_cast<size_t>(10 + i), 'x'));
  }
  TrackInfoCache cache(tempDir() / "test.idb", false, kToday);
  // Tunes 0, 3, 6 and 9 are known, with date kToday; the other tunes are new.
  for (int i = 0; i < 12; i += 3) {
    cache.store(recordOf((music_ / tuneName(i)).string(), static_cast<uint32_t>(10 + i), 120.0f));
  }
  // Only Tune 4 is marked played by the history, a track the cache does not know.
  const InHistory history = [](const std::string& title, const std::string&) {
    return title == "Tune 4";
  };
  // One item list of the folder feeds both the expected list and the refill.
  const ItemIdList folder = *shell().listOf(music_.string());

  TrackList expected;
  for (const ListedFile& file : listFolderFiles(shell(), folder)) {
    FileListItem item = makeFileEntry(file, &cache, history);
    expected.insert(0, std::move(item.entry), item.icon);
  }
  expected.sort([](const TrackEntry& a, const TrackEntry& b) {
    return compareFileEntries(a, b, kSortAfterRefill);
  });

  TrackList list;
  // A stale row that the refill must drop.
  list.insert(0, std::make_unique<TrackEntry>(TrackEntry{"", "stale", "/old.mp3", 0.0f, 0}),
              ICON_NEW);
  refillFileList(list, shell(), folder, &cache, history);

  // 17 rows: the 5 listed example files plus the 12 tunes, with the stale row gone.
  ASSERT_EQ(list.size(), 17u);
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list.entry(i).path, expected.entry(i).path) << "row " << i;
    EXPECT_EQ(list.entry(i).status, expected.entry(i).status) << "row " << i;
    EXPECT_EQ(list.icon(i), expected.icon(i)) << "row " << i;
  }
  // The last row is a playlist file.
  EXPECT_EQ(list.icon(16), ICON_PLAYLIST);

  // Refilling from a folder that does not exist empties the list.
  refillFileList(list, shell(), *shell().listOf((tempDir() / "Gone").string()), &cache, history);
  EXPECT_EQ(list.size(), 0u);
}

}  // namespace
}  // namespace mixotron
