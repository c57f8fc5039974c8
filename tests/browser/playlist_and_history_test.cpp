/*
 * Tests the rules that tie the file list, the playlist, the history and two decks together. These
 * cover reading and saving playlist files, new, known and played icons, double clicks, the
 * automatic mix's feed, deletion and shuffling. Each test builds a Browser that owns the three
 * track lists, fake decks that log every load, and the automatic-mix flag, and passes them all to
 * PlaylistAndHistory. The tests drive the rules, then compare the lists' paths and icons and the
 * deck log with what each rule should leave. Files live in the isolated test's temporary folder.
 */
#include "mixer/browser/playlist_and_history.h"

#include "mixer/browser/runtime_random.h"
#include "mixer/deck/track_info_cache.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mixotron {
namespace {

using Paths = std::vector<std::string>;

// The value the cache is built with; records it hands out carry it as their status, which the
// rules show as ICON_KNOWN.
constexpr int32_t kToday = 2048260;

// Two decks that remember what was loaded onto them, in order.
class FakeDecks : public DeckSlots {
 public:
  // Index of the deck the rules treat as active; only 0 and 1 index the two slots.
  int active = 0;
  std::array<std::optional<TrackEntry>, 2> onDeck;
  // Only loadTrack appends here, so fill() and direct writes to onDeck leave no trace in the log.
  std::vector<std::pair<int, std::string>> loads;

  int activeDeck() const override { return active; }
  // A deck counts as empty only while its slot holds no entry.
  bool deckEmpty(int deck) const override { return !onDeck[static_cast<size_t>(deck)]; }
  void loadTrack(int deck, const TrackEntry& entry) override {
    onDeck[static_cast<size_t>(deck)] = entry;
    loads.emplace_back(deck, entry.path);
  }
  const TrackEntry* deckEntry(int deck) const override {
    const auto& slot = onDeck[static_cast<size_t>(deck)];
    // The pointer aims into the slot, so it is valid only until that deck is loaded or cleared
    // again.
    return slot ? &*slot : nullptr;
  }
  void fill(int deck, const std::string& path) {
    // A filler entry titled "busy" makes the deck non-empty without being logged as a load.
    onDeck[static_cast<size_t>(deck)] = TrackEntry{"", "busy", path, 0.0f, 0};
  }
};

TrackEntryPtr track(const std::string& path, int32_t status = 0) {
  // rfind yields npos for a path without a slash, and npos + 1 wraps to 0, so the whole string is
  // parsed as the name.
  TrackName name = parseTrackName(path.substr(path.rfind('/') + 1));
  // Fields run artist, title, path, bpm, status; bpm starts at zero and a status of 0 reads as a
  // new track.
  return std::make_unique<TrackEntry>(TrackEntry{name.artist, name.title, path, 0.0f, status});
}

Paths pathsOf(const TrackList& list) {
  Paths paths;
  for (size_t i = 0; i < list.size(); ++i) paths.push_back(list.entry(i).path);
  return paths;
}

std::vector<int> iconsOf(const TrackList& list) {
  std::vector<int> icons;
  for (size_t i = 0; i < list.size(); ++i) icons.push_back(list.icon(i));
  return icons;
}

// The browser's three lists, the decks and the rules over them.
struct Browser {
  // Members are built in declaration order, so the lists, decks and flag already exist when rules
  // receives them; rules must stay declared last.
  explicit Browser(const TrackInfoCache* cache = nullptr)
      : rules(files, playlist, history, cache, decks, autoMix) {}

  void queue(const std::vector<std::string>& paths) {
    // Goes through the rules so each entry gets its playlist icon; -1 appends at the end.
    for (const std::string& path : paths) rules.insertPlaylistEntry(-1, track(path));
  }
  void list(const std::vector<std::string>& paths) {
    // Bypasses the rules and shows ICON_NEW whatever the history holds.
    for (const std::string& path : paths) files.insert(-1, track(path), ICON_NEW);
  }
  // A track stays 40 seconds on deck 0.
  void play(const std::string& path) {
    decks.onDeck[0] = *track(path);
    // The history takes its entry from deck 0, so the track must be on the deck first.
    rules.addToHistory(0);
  }

  TrackList files, playlist, history;
  FakeDecks decks;
  std::atomic<bool> autoMix{false};
  PlaylistAndHistory rules;
};

class PlaylistAndHistoryTest : public testing::IsolatedTest {
 protected:
  // A playlist file in the temporary folder holding `paths`; returns its path.
  std::string playlistFile(const std::string& name, const Paths& paths) {
    std::string text;
    for (const std::string& path : paths) text += path + "\n";
    // Each path is written on its own line ending in a newline, with nothing else in the file.
    writeBytes(tempDir() / name, text);
    return (tempDir() / name).string();
  }
  // Names a file in the temporary folder that is never written, for the unreadable-playlist cases.
  std::string missing(const std::string& name) const { return (tempDir() / name).string(); }
};

TEST_F(PlaylistAndHistoryTest, ReadPlaylistFileTakesTempoAndDateFromTheCache) {
  std::filesystem::create_directories(tempDir() / "music");
  const std::string known = (tempDir() / "music" / "Artist - Known.mp3").string();
  const std::string fresh = (tempDir() / "music" / "Other - New.mp3").string();
  writeBytes(known, std::string(1000, 'k'));
  writeBytes(fresh, std::string(2000, 'n'));
  TrackInfoCache cache(tempDir() / "Mixotron.idb", true, kToday);
  // Records are looked up by path and size, so the 1000 here must match the bytes written above.
  TrackInfo record = cache.lookup(known, 1000);
  record.bpm = 128.0f;
  cache.store(record);

  Browser browser(&cache);
  // Puts "Played - Song" into the history from another folder; only its name should match the
  // fourth line below.
  browser.play("/elsewhere/Played - Song.mp3");
  const std::string list = playlistFile(
      "set.m3u", {"music/Artist - Known.mp3", fresh, "/nowhere/Gone - Missing.mp3",
                  "/nowhere/Played - Song.mp3", "music", "/lists/inner.m3u"});
  // Relative lines are resolved against the playlist's own folder, which is why the first entry
  // comes back as the absolute known path.
  std::vector<TrackEntryPtr> entries = browser.rules.readPlaylistFile(list);

  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0]->path, known);
  EXPECT_EQ(entries[0]->title, "Known");
  EXPECT_EQ(entries[0]->artist, "Artist");
  EXPECT_EQ(entries[0]->bpm, 128.0f);
  EXPECT_EQ(entries[0]->status, kToday);
  // The new file exists but has no stored record, so it keeps zero bpm and a new status.
  EXPECT_EQ(entries[1]->bpm, 0.0f);
  EXPECT_EQ(entries[1]->status, 0);
  // A missing file still gives its entry; the deck fails when it tries to load it.
  EXPECT_EQ(entries[2]->title, "Missing");
  EXPECT_EQ(entries[2]->artist, "Gone");
  EXPECT_EQ(entries[2]->status, 0);
  // The played status comes from a history match by artist and title, although the folder differs.
  EXPECT_EQ(entries[3]->status, TRACK_PLAYED);
  // A folder is no regular file: no cache record is looked for.
  EXPECT_EQ(entries[4]->status, 0);
  // A playlist named inside a playlist is an ordinary track.
  EXPECT_EQ(entries[5]->title, "inner.m3u");
  EXPECT_EQ(entries[5]->status, 0);

  Browser withoutCache;
  // Without a cache the same known file reads as new.
  EXPECT_EQ(withoutCache.rules.readPlaylistFile(list)[0]->status, 0);
  // An absent playlist file yields no entries rather than an error.
  EXPECT_TRUE(browser.rules.readPlaylistFile(missing("absent.m3u")).empty());
}

// A damaged cache file may hold any date, -2 among them: the "playlist file" mark.
// A track read with such a date must stay a track, or the automatic mix would read
// its MP3 bytes as playlist lines.
TEST_F(PlaylistAndHistoryTest, ADamagedCacheDateNeverMakesATrackAPlaylistFile) {
  const std::string mp3 = (tempDir() / "Artist - Tune.mp3").string();
  // MP3 bytes that happen to read as a playlist line.
  const std::string bytes = "/elsewhere/not this.mp3\n";
  writeBytes(mp3, bytes);
  // Each damaged value, the two special marks among them, must come back as a plain new status
  // while the stored bpm survives.
  for (const int32_t damagedDate : {TRACK_PLAYLIST, TRACK_PLAYED, -12345}) {
    SCOPED_TRACE(damagedDate);
    // Built with the damaged value as its date, so the stored record carries it.
    TrackInfoCache damaged(tempDir() / "damaged.idb", false, damagedDate);
    TrackInfo record = damaged.lookup(mp3, static_cast<uint32_t>(bytes.size()));
    record.bpm = 126.0f;
    damaged.store(record);

    Browser browser(&damaged);
    std::vector<TrackEntryPtr> entries =
        browser.rules.readPlaylistFile(playlistFile("set.m3u", {mp3}));
    ASSERT_EQ(entries.size(), 1u);
    // The damaged date is replaced by 0, yet the bpm from the same record is kept.
    EXPECT_EQ(entries[0]->status, 0);
    EXPECT_EQ(entries[0]->bpm, 126.0f);
    browser.rules.insertPlaylistEntry(-1, std::move(entries[0]));
    EXPECT_EQ(iconsOf(browser.playlist), std::vector<int>{ICON_NEW});
    browser.autoMix = true;
    // With the status cleared, the automatic mix loads the MP3 onto deck 0 instead of reading it
    // as playlist lines.
    ASSERT_TRUE(browser.rules.loadNextFromPlaylist(0));
    EXPECT_EQ(browser.decks.loads, (std::vector<std::pair<int, std::string>>{{0, mp3}}));
  }
}

TEST_F(PlaylistAndHistoryTest, NewPlaylistEntriesGetTheirIcons) {
  Browser browser;
  browser.play("/a/Artist - Played.mp3");
  browser.rules.insertPlaylistEntry(-1, track("/a/New.mp3"));
  browser.rules.insertPlaylistEntry(-1, track("/a/Known.mp3", kToday));
  browser.rules.insertPlaylistEntry(-1, track("/b/Artist - Played.mp3", kToday));
  // Index 0 inserts at the head, ahead of the entries already queued.
  browser.rules.insertPlaylistEntry(0, PlaylistAndHistory::playlistFileEntry("/l/set.m3u"));
  // A null entry is ignored: the list below still holds four rows.
  browser.rules.insertPlaylistEntry(-1, nullptr);

  EXPECT_EQ(pathsOf(browser.playlist),
            (Paths{"/l/set.m3u", "/a/New.mp3", "/a/Known.mp3", "/b/Artist - Played.mp3"}));
  EXPECT_EQ(iconsOf(browser.playlist),
            (std::vector<int>{ICON_PLAYLIST, ICON_NEW, ICON_KNOWN, ICON_PLAYED}));
  // A queued track whose name is in the history has its status rewritten to TRACK_PLAYED, not just
  // its icon.
  EXPECT_EQ(browser.playlist.entry(3).status, TRACK_PLAYED);
}

TEST_F(PlaylistAndHistoryTest, PlaylistFileEntryNamesTheFile) {
  TrackEntryPtr entry = PlaylistAndHistory::playlistFileEntry("/home/dj/Friday Night.m3u");
  EXPECT_EQ(entry->path, "/home/dj/Friday Night.m3u");
  EXPECT_EQ(entry->title, "Friday Night.m3u");
  EXPECT_EQ(entry->artist, "");
  EXPECT_EQ(entry->bpm, 0.0f);
  // The artist is empty and the title keeps the extension, since the whole file name is used.
  EXPECT_EQ(entry->status, TRACK_PLAYLIST);

  // Loading a playlist only queues its entry; the file is read when it is reached.
  Browser browser;
  browser.rules.appendPlaylistFile(missing("later.m3u"));
  ASSERT_EQ(browser.playlist.size(), 1u);
  EXPECT_EQ(browser.playlist.icon(0), ICON_PLAYLIST);
  EXPECT_EQ(browser.playlist.entry(0).title, "later.m3u");
}

// --- Saving ------------------------------------------------------------------

TEST_F(PlaylistAndHistoryTest, SavingSpreadsPlaylistFilesAndLeavesOnlyTheSavedFile) {
  Browser browser;
  const std::string inner = playlistFile("inner.m3u", {"/m/x.mp3", "/m/y.mp3", "/m/z.mp3"});
  browser.queue({"/m/first.mp3"});
  browser.rules.appendPlaylistFile(inner);
  browser.queue({"/m/last.mp3"});
  // An unreadable playlist file adds nothing to the saved text and is dropped.
  browser.rules.appendPlaylistFile(missing("unreadable.m3u"));

  const std::string saved = (tempDir() / "saved.m3u").string();
  ASSERT_TRUE(browser.rules.savePlaylist(saved));
  // Playlist files are replaced in place by their lines; plain tracks are written by path.
  EXPECT_EQ(readBytes(saved), "/m/first.mp3\n/m/x.mp3\n/m/y.mp3\n/m/z.mp3\n/m/last.mp3\n");
  // After a save the whole playlist collapses to one playlist-file entry for the saved file.
  ASSERT_EQ(browser.playlist.size(), 1u);
  EXPECT_EQ(browser.playlist.entry(0).path, saved);
  EXPECT_EQ(browser.playlist.entry(0).title, "saved.m3u");
  EXPECT_EQ(browser.playlist.entry(0).status, TRACK_PLAYLIST);
  EXPECT_EQ(browser.playlist.icon(0), ICON_PLAYLIST);
}

TEST_F(PlaylistAndHistoryTest, SavingOverAPlaylistItHoldsKeepsThatPlaylistsTracks) {
  Browser browser;
  const std::string list = playlistFile("set.m3u", {"/m/a.mp3", "/m/b.mp3"});
  browser.rules.appendPlaylistFile(list);
  browser.queue({"/m/c.mp3"});
  // The held playlist is read before its file is overwritten, so its two tracks survive into the
  // new text.
  ASSERT_TRUE(browser.rules.savePlaylist(list));
  EXPECT_EQ(readBytes(list), "/m/a.mp3\n/m/b.mp3\n/m/c.mp3\n");
}

TEST_F(PlaylistAndHistoryTest, SavingAnEmptyPlaylistWritesAnEmptyFile) {
  Browser browser;
  const std::string saved = (tempDir() / "empty.m3u").string();
  ASSERT_TRUE(browser.rules.savePlaylist(saved));
  EXPECT_TRUE(std::filesystem::exists(saved));
  // An empty playlist still yields a file, zero bytes long, and the playlist becomes that one
  // entry.
  EXPECT_EQ(std::filesystem::file_size(saved), 0u);
  EXPECT_EQ(pathsOf(browser.playlist), Paths{saved});
}

TEST_F(PlaylistAndHistoryTest, AFailedSaveKeepsThePlaylistAndTheOldFile) {
  Browser browser;
  browser.queue({"/m/one.mp3", "/m/two.mp3"});
  const Paths queued = pathsOf(browser.playlist);

  const std::string old = playlistFile("old.m3u", {"/m/old.mp3"});
  {
    // Caps written files at 8 bytes, below the 22 bytes the two paths need, so the write fails.
    testing::FileSizeLimit fullDisk(8);
    EXPECT_FALSE(browser.rules.savePlaylist(old));
  }
  // The old file keeps its old text and the queue is left unchanged.
  EXPECT_EQ(readBytes(old), "/m/old.mp3\n");
  EXPECT_EQ(pathsOf(browser.playlist), queued);

  std::filesystem::create_directories(tempDir() / "folder.m3u");
  // A folder in the way and a missing parent folder both fail, and the folder is left standing.
  EXPECT_FALSE(browser.rules.savePlaylist((tempDir() / "folder.m3u").string()));
  EXPECT_FALSE(browser.rules.savePlaylist((tempDir() / "no" / "such" / "folder.m3u").string()));
  EXPECT_TRUE(std::filesystem::is_directory(tempDir() / "folder.m3u"));
  EXPECT_EQ(pathsOf(browser.playlist), queued);
}

// --- Double clicks -------------------------------------------------------------

struct TrackClick {
  const char* what;
  // The list being clicked; row 1 of each list is the entry named "clicked".
  BrowserList list;
  int active;
  // Whether each deck holds a filler entry before the click.
  bool deck0Full;
  bool deck1Full;
  int loadedDeck;    // -1: none
  Paths playlist;    // afterwards; starts as /p/queued.mp3, /p/clicked.mp3
};

TEST_F(PlaylistAndHistoryTest, DoubleClickOnATrack) {
  // A files or history track goes to the active deck, else the other empty deck, else the end of
  // the playlist; a playlist track is loaded and removed only when a deck is free.
  const TrackClick cases[] = {
      {"file list, decks empty", BrowserList::Files, 1, false, false, 1,
       {"/p/queued.mp3", "/p/clicked.mp3"}},
      {"file list, active deck busy", BrowserList::Files, 0, true, false, 1,
       {"/p/queued.mp3", "/p/clicked.mp3"}},
      {"file list, decks full: queued", BrowserList::Files, 0, true, true, -1,
       {"/p/queued.mp3", "/p/clicked.mp3", "/f/clicked.mp3"}},
      {"history, decks full: queued", BrowserList::History, 0, true, true, -1,
       {"/p/queued.mp3", "/p/clicked.mp3", "/h/clicked.mp3"}},
      {"playlist, deck empty: taken out", BrowserList::Playlist, 1, false, true, 0,
       {"/p/queued.mp3"}},
      {"playlist, decks full: nothing", BrowserList::Playlist, 0, true, true, -1,
       {"/p/queued.mp3", "/p/clicked.mp3"}},
  };
  for (const TrackClick& c : cases) {
    Browser browser;
    browser.list({"/f/other.mp3", "/f/clicked.mp3"});
    browser.queue({"/p/queued.mp3", "/p/clicked.mp3"});
    browser.history.insert(-1, track("/h/other.mp3"), ICON_KNOWN);
    browser.history.insert(-1, track("/h/clicked.mp3"), ICON_KNOWN);
    browser.decks.active = c.active;
    if (c.deck0Full) browser.decks.fill(0, "/busy/0.mp3");
    if (c.deck1Full) browser.decks.fill(1, "/busy/1.mp3");

    browser.rules.doubleClick(c.list, 1);

    const std::string clicked = c.list == BrowserList::Files      ? "/f/clicked.mp3"
                                : c.list == BrowserList::Playlist ? "/p/clicked.mp3"
                                                                  : "/h/clicked.mp3";
    std::vector<std::pair<int, std::string>> expectedLoads;
    if (c.loadedDeck >= 0) expectedLoads.emplace_back(c.loadedDeck, clicked);
    EXPECT_EQ(browser.decks.loads, expectedLoads) << c.what;
    EXPECT_EQ(pathsOf(browser.playlist), c.playlist) << c.what;
    // A double click neither adds nor removes rows in the file list or the history.
    EXPECT_EQ(browser.files.size(), 2u) << c.what;
    EXPECT_EQ(browser.history.size(), 2u) << c.what;
  }
}

TEST_F(PlaylistAndHistoryTest, DoubleClickWithoutAFocusedItemDoesNothing) {
  Browser browser;
  browser.list({"/f/a.mp3"});
  // No focus (-1), a row past the end and an empty playlist all do nothing.
  browser.rules.doubleClick(BrowserList::Files, -1);
  browser.rules.doubleClick(BrowserList::Files, 1);
  browser.rules.doubleClick(BrowserList::Playlist, 0);
  EXPECT_TRUE(browser.decks.loads.empty());
  EXPECT_TRUE(browser.playlist.empty());
}

TEST_F(PlaylistAndHistoryTest, DoubleClickOnAPlaylistFileInThePlaylistSpreadsItInPlace) {
  Browser browser;
  const std::string list = playlistFile("set.m3u", {"/m/x.mp3", "/m/y.mp3", "/m/z.mp3"});
  browser.queue({"/p/before.mp3"});
  browser.rules.appendPlaylistFile(list);
  browser.queue({"/p/after.mp3"});

  // Row 1 is the playlist file; its three tracks replace it between its neighbours and no deck is
  // loaded.
  browser.rules.doubleClick(BrowserList::Playlist, 1);

  EXPECT_TRUE(browser.decks.loads.empty());
  EXPECT_EQ(pathsOf(browser.playlist),
            (Paths{"/p/before.mp3", "/m/x.mp3", "/m/y.mp3", "/m/z.mp3", "/p/after.mp3"}));
  // The spread tracks get new-track icons, as there is no cache and no history.
  EXPECT_EQ(iconsOf(browser.playlist)[1], ICON_NEW);
}

TEST_F(PlaylistAndHistoryTest, AnUnreadablePlaylistFileIsConsumedInThePlaylistOnly) {
  Browser browser;
  browser.files.insert(-1, PlaylistAndHistory::playlistFileEntry(missing("gone.m3u")),
                       ICON_PLAYLIST);
  browser.rules.appendPlaylistFile(missing("gone.m3u"));

  // In the file list an unreadable playlist file changes nothing: the row stays and nothing is
  // queued.
  browser.rules.doubleClick(BrowserList::Files, 0);
  EXPECT_EQ(browser.files.size(), 1u);
  EXPECT_EQ(browser.playlist.size(), 1u);

  // In the playlist the same entry is consumed, leaving the list empty, and no deck is loaded.
  browser.rules.doubleClick(BrowserList::Playlist, 0);
  EXPECT_TRUE(browser.playlist.empty());
  EXPECT_TRUE(browser.decks.loads.empty());
}

TEST_F(PlaylistAndHistoryTest, DoubleClickOnAPlaylistFileInTheFileListFillsEmptyDecks) {
  struct Case {
    const char* what;
    int active;
    bool deck0Full;
    std::vector<std::pair<int, std::string>> loads;
    Paths playlist;
  };
  // Both empty with deck 1 active: x goes on deck 1, y on deck 0, z is queued. Deck 0 active but
  // busy: x goes on deck 1 and the rest is queued.
  const Case cases[] = {
      {"both decks empty", 1, false, {{1, "/m/x.mp3"}, {0, "/m/y.mp3"}}, {"/m/z.mp3"}},
      {"active deck busy: the first track goes onto the other", 0, true, {{1, "/m/x.mp3"}},
       {"/m/y.mp3", "/m/z.mp3"}},
  };
  for (const Case& c : cases) {
    Browser browser;
    const std::string list = playlistFile("set.m3u", {"/m/x.mp3", "/m/y.mp3", "/m/z.mp3"});
    browser.files.insert(-1, PlaylistAndHistory::playlistFileEntry(list), ICON_PLAYLIST);
    browser.decks.active = c.active;
    if (c.deck0Full) browser.decks.fill(0, "/busy/0.mp3");

    browser.rules.doubleClick(BrowserList::Files, 0);

    EXPECT_EQ(browser.decks.loads, c.loads) << c.what;
    EXPECT_EQ(pathsOf(browser.playlist), c.playlist) << c.what;
    // The playlist file's own row stays in the file list.
    EXPECT_EQ(browser.files.size(), 1u) << c.what;
  }
}

// --- The automatic mix's feed ----------------------------------------------------

TEST_F(PlaylistAndHistoryTest, NothingIsTakenWhileAutoMixIsOff) {
  Browser browser;
  browser.queue({"/p/a.mp3", "/p/b.mp3"});
  // A track end with Auto Mix unchecked.
  EXPECT_FALSE(browser.rules.loadNextFromPlaylist(0));
  EXPECT_TRUE(browser.decks.loads.empty());
  EXPECT_EQ(pathsOf(browser.playlist), (Paths{"/p/a.mp3", "/p/b.mp3"}));

  browser.autoMix = true;
  browser.playlist.clear();
  // With the flag on, an empty playlist still reports that nothing was loaded.
  EXPECT_FALSE(browser.rules.loadNextFromPlaylist(0));
}

TEST_F(PlaylistAndHistoryTest, LoadNextTakesTheFirstTrackOntoTheDeckWhateverItHolds) {
  Browser browser;
  browser.autoMix = true;
  browser.decks.fill(1, "/busy/1.mp3");
  browser.queue({"/p/a.mp3", "/p/b.mp3"});
  // The given deck is loaded although it is busy, and the head entry leaves the playlist.
  EXPECT_TRUE(browser.rules.loadNextFromPlaylist(1));
  EXPECT_EQ(browser.decks.loads, (std::vector<std::pair<int, std::string>>{{1, "/p/a.mp3"}}));
  EXPECT_EQ(pathsOf(browser.playlist), Paths{"/p/b.mp3"});
}

TEST_F(PlaylistAndHistoryTest, LoadNextSpreadsAPlaylistFileAtTheHead) {
  struct Case {
    const char* what;
    bool otherFull;
    std::vector<std::pair<int, std::string>> loads;
    Paths playlist;
  };
  // The asked deck 0 takes the first spread track; the second goes to deck 1 only when that deck
  // is empty, and the rest stays ahead of later entries.
  const Case cases[] = {
      {"other deck empty", false, {{0, "/m/w.mp3"}, {1, "/m/x.mp3"}},
       {"/m/y.mp3", "/m/z.mp3", "/p/after.mp3"}},
      {"other deck busy", true, {{0, "/m/w.mp3"}},
       {"/m/x.mp3", "/m/y.mp3", "/m/z.mp3", "/p/after.mp3"}},
  };
  for (const Case& c : cases) {
    Browser browser;
    browser.autoMix = true;
    browser.decks.fill(0, "/busy/0.mp3");
    if (c.otherFull) browser.decks.fill(1, "/busy/1.mp3");
    browser.rules.appendPlaylistFile(
        playlistFile("set.m3u", {"/m/w.mp3", "/m/x.mp3", "/m/y.mp3", "/m/z.mp3"}));
    browser.queue({"/p/after.mp3"});

    EXPECT_TRUE(browser.rules.loadNextFromPlaylist(0)) << c.what;
    EXPECT_EQ(browser.decks.loads, c.loads) << c.what;
    EXPECT_EQ(pathsOf(browser.playlist), c.playlist) << c.what;
  }

  // A playlist file without tracks is consumed, and that still counts.
  Browser browser;
  browser.autoMix = true;
  browser.rules.appendPlaylistFile(playlistFile("empty.m3u", {}));
  browser.rules.appendPlaylistFile(missing("gone.m3u"));
  // The empty file and the missing file are each consumed by one call, which returns true though
  // nothing is loaded.
  EXPECT_TRUE(browser.rules.loadNextFromPlaylist(0));
  EXPECT_TRUE(browser.rules.loadNextFromPlaylist(0));
  EXPECT_TRUE(browser.decks.loads.empty());
  EXPECT_TRUE(browser.playlist.empty());
}

TEST_F(PlaylistAndHistoryTest, CheckingAutoMixFillsTheEmptyDecksFromThePlaylist) {
  Browser browser;
  browser.decks.active = 1;
  browser.queue({"/p/a.mp3", "/p/b.mp3", "/p/c.mp3"});

  // Empty decks fill starting with the active one: deck 1 gets a, then deck 0 gets b.
  browser.rules.toggleAutoMix(true);
  EXPECT_TRUE(browser.autoMix);
  EXPECT_EQ(browser.decks.loads,
            (std::vector<std::pair<int, std::string>>{{1, "/p/a.mp3"}, {0, "/p/b.mp3"}}));
  EXPECT_EQ(pathsOf(browser.playlist), Paths{"/p/c.mp3"});

  browser.decks.onDeck = {};
  // Unchecking loads nothing even though both decks are now empty.
  browser.rules.toggleAutoMix(false);
  EXPECT_FALSE(browser.autoMix);
  EXPECT_EQ(browser.decks.loads.size(), 2u);
  EXPECT_EQ(pathsOf(browser.playlist), Paths{"/p/c.mp3"});
}

TEST_F(PlaylistAndHistoryTest, CheckingAutoMixWithBusyDecksLoadsNothing) {
  Browser browser;
  browser.decks.fill(0, "/busy/0.mp3");
  browser.decks.fill(1, "/busy/1.mp3");
  browser.queue({"/p/a.mp3"});
  // The flag is set even when no deck is free to fill.
  browser.rules.toggleAutoMix(true);
  EXPECT_TRUE(browser.autoMix);
  EXPECT_TRUE(browser.decks.loads.empty());
  EXPECT_EQ(browser.playlist.size(), 1u);
}

// --- History -----------------------------------------------------------------

TEST_F(PlaylistAndHistoryTest, ATrackIsPlayedByNameWhateverItsFolder) {
  Browser browser;
  browser.list({"/pop/Artist - Title.mp3", "/rock/Artist - Title.mp3", "/pop/artist - title.mp3"});
  // Gives the rock copy a cached status, to show that played icons ignore it.
  browser.files.entry(1).status = kToday;
  browser.queue({"/a/Artist - Title.mp3", "/b/Other.mp3", "/c/Artist - Title.mp3"});
  browser.rules.appendPlaylistFile("/l/Title.m3u");

  browser.play("/rock/Artist - Title.mp3");
  // A track named like the playlist file enters the history; the playlist-file row must still keep
  // its icon.
  browser.play("/x/Title.m3u.mp3");  // a track named like the playlist file

  EXPECT_TRUE(browser.rules.isInHistory("Title", "Artist"));
  // Matching is case-sensitive on both title and artist.
  EXPECT_FALSE(browser.rules.isInHistory("title", "artist"));
  // Both folders' copies of Artist - Title show played; the lowercase name stays new.
  EXPECT_EQ(iconsOf(browser.files), (std::vector<int>{ICON_PLAYED, ICON_PLAYED, ICON_NEW}));
  // The icon changes, the status does not.
  EXPECT_EQ(browser.files.entry(0).status, 0);
  EXPECT_EQ(browser.files.entry(1).status, kToday);
  EXPECT_EQ(iconsOf(browser.playlist),
            (std::vector<int>{ICON_PLAYED, ICON_NEW, ICON_PLAYED, ICON_PLAYLIST}));

  // Removes the two played tracks and keeps the unplayed track and the playlist-file entry.
  browser.rules.removePlayedFromPlaylist();
  EXPECT_EQ(pathsOf(browser.playlist), (Paths{"/b/Other.mp3", "/l/Title.m3u"}));
}

TEST_F(PlaylistAndHistoryTest, TheHistoryKeepsACopyOfEveryTrackThatStayed) {
  Browser browser;
  // Deck 1 holds nothing, so no history row is added.
  browser.rules.addToHistory(1);  // nothing on that deck
  EXPECT_TRUE(browser.history.empty());

  browser.play("/a/Artist - Title.mp3");
  browser.play("/a/Artist - Title.mp3");
  // An edit on the deck afterwards does not reach the history, which holds copies.
  browser.decks.onDeck[0]->title = "changed on the deck";
  // The same track played twice gives two history rows.
  ASSERT_EQ(browser.history.size(), 2u);
  EXPECT_EQ(browser.history.entry(0).title, "Title");
  EXPECT_EQ(browser.history.entry(1).path, "/a/Artist - Title.mp3");
}

TEST_F(PlaylistAndHistoryTest, DeletingFromTheHistoryClearsThePlayedIcon) {
  Browser browser;
  browser.list({"/a/Artist - Title.mp3", "/a/Other.mp3"});
  browser.play("/a/Other.mp3");
  browser.play("/a/Artist - Title.mp3");
  browser.play("/a/Third.mp3");
  ASSERT_EQ(browser.files.icon(0), ICON_PLAYED);

  // Row 7 is out of range and ignored; row 1 is the only Artist - Title entry.
  browser.rules.deleteSelection(BrowserList::History, {1, 7});
  EXPECT_EQ(pathsOf(browser.history), (Paths{"/a/Other.mp3", "/a/Third.mp3"}));
  // The known icon, even for a track the cache never saw; its status stays.
  EXPECT_EQ(iconsOf(browser.files), (std::vector<int>{ICON_KNOWN, ICON_PLAYED}));
  EXPECT_EQ(browser.files.entry(0).status, 0);
  // Once its only row is gone, the track is no longer found in the history.
  EXPECT_FALSE(browser.rules.isInHistory("Title", "Artist"));
}

TEST_F(PlaylistAndHistoryTest, DeletingFromThePlaylistRemovesTheSelectedRows) {
  Browser browser;
  browser.queue({"/p/0.mp3", "/p/1.mp3", "/p/2.mp3", "/p/3.mp3"});
  // Duplicate and out-of-range rows are ignored, so rows 0 and 3 go.
  browser.rules.deleteSelection(BrowserList::Playlist, {3, 0, 3, 9});
  EXPECT_EQ(pathsOf(browser.playlist), (Paths{"/p/1.mp3", "/p/2.mp3"}));

  browser.list({"/f/a.mp3"});
  // Deleting from the file list removes nothing.
  browser.rules.deleteSelection(BrowserList::Files, {0});
  EXPECT_EQ(browser.files.size(), 1u);
}

// --- Shuffle -----------------------------------------------------------------

TEST(RuntimeRandomTest, IsTheClassicGeneratorFromStateOne) {
  // A reset returns the generator to its start, so the same values follow each reset.
  resetRuntimeRandom();
  EXPECT_EQ(runtimeRandom(), 41);
  EXPECT_EQ(runtimeRandom(), 18467);
  EXPECT_EQ(runtimeRandom(), 6334);
  EXPECT_EQ(runtimeRandom(), 26500);
  resetRuntimeRandom();
  EXPECT_EQ(runtimeRandom(), 41);
}

TEST_F(PlaylistAndHistoryTest, ShuffleIsTheSameForTheSameRunAndKeepsEveryEntry) {
  Paths queued;
  for (int i = 0; i < 12; ++i) queued.push_back("/p/" + std::to_string(i) + ".mp3");
  // Each call builds a fresh browser with the twelve paths in order and shuffles once.
  auto shuffled = [&] {
    Browser browser;
    browser.queue(queued);
    browser.rules.shufflePlaylist();
    return pathsOf(browser.playlist);
  };

  resetRuntimeRandom();
  const Paths first = shuffled();
  // Without a reset the generator carries on, so the second order differs from the first.
  const Paths second = shuffled();
  resetRuntimeRandom();
  // After a reset the first order comes back exactly.
  EXPECT_EQ(shuffled(), first);

  EXPECT_NE(first, queued);
  EXPECT_NE(second, first);
  // Sorting both sides checks that each order is a permutation, with no entry lost or duplicated.
  for (const Paths& order : {first, second}) {
    Paths sorted = order;
    std::sort(sorted.begin(), sorted.end());
    Paths expected = queued;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
  }
}

}  // namespace
}  // namespace mixotron
