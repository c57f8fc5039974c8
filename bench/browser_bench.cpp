// The browser's two long passes, each beside a plain command on the same data in
// the same run:
//   - filling the file list for a folder of 10,000 MP3 files against a track info
//     cache of 100,000 records (a lookup per file), beside `ls -f | wc -l`, and
//     checked against the same list built one insertion at a time;
//   - a search of the music database over 1,000,000 lines, beside
//     `grep -c -i -F`.
// Prints figures and ratios; asserts nothing.
//
//   browser_bench [files] [cache records] [database lines]
#include "bench/command_timing.h"
#include "bench/temporary_folder.h"
#include "common/music_database_line.h"
#include "mixer/browser/database_text.h"
#include "mixer/browser/folder_listing.h"
#include "mixer/browser/track_list.h"
#include "mixer/browser/track_order.h"
#include "mixer/deck/track_info_cache.h"
#include "platform/shell_namespace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace mixotron;
using namespace mixotron::bench;

constexpr int kRuns = 5;

// ---- the file list ----

// A folder of MP3 files named as DJs name them, of distinct sizes (sparse files,
// so the folder costs no disk), and a cache holding records for half of them among
// many records of other tracks.
void makeMusicFolder(const fs::path& folder, int files, const fs::path& cacheFile, int records) {
  fs::create_directories(folder);
  std::mt19937 random(7);
  TrackInfoCache cache(cacheFile, false, dateStampOf(2026, 12, 16));
  for (int i = 0; i < files; ++i) {
    const std::string name = "Artist " + std::to_string(i % 300) + " - Title " + std::to_string(i) + ".mp3";
    const uint32_t size = 3'000'000 + static_cast<uint32_t>(i) * 17;
    const fs::path path = folder / name;
    { std::ofstream touch(path); }
    fs::resize_file(path, size);
    if (i % 2 == 0) {
      TrackInfo record;
      record.sizeKey = size;
      record.nameSum = TrackInfoCache::nameSumOf(path.string());
      record.bpm = 110.0f + static_cast<float>(random() % 300) / 10.0f;
      cache.store(record);
    }
  }
  for (int i = files / 2; i < records; ++i) {
    TrackInfo record;
    record.sizeKey = 1'000'000 + static_cast<uint32_t>(random() % 9'000'000);
    record.nameSum = static_cast<int32_t>(random() % 20000);
    record.bpm = 120.0f;
    cache.store(record);
  }
  cache.save();
}

const InHistory kNotPlayed = [](const std::string&, const std::string&) { return false; };

size_t fillFileList(const ShellNamespace& shell, const ItemIdList& folder,
                    const TrackInfoCache& cache, TrackList& list) {
  refillFileList(list, shell, folder, &cache, kNotPlayed, TagReading::Off);
  return list.size();
}

// The list as the refill has always defined it, one entry at a time: each file
// inserted at the top in the folder's order, then the sort. The fill must show the
// same rows in the same order.
bool sameAsItemByItem(const ShellNamespace& shell, const ItemIdList& folder,
                      const TrackInfoCache& cache, const TrackList& filled) {
  TrackList reference;
  for (const ListedFile& file : listFolderFiles(shell, folder)) {
    FileListItem item = makeFileEntry(file, &cache, kNotPlayed);
    reference.insert(0, std::move(item.entry), item.icon);
  }
  reference.sort([](const TrackEntry& a, const TrackEntry& b) {
    return compareFileEntries(a, b, kSortAfterRefill);
  });
  if (reference.size() != filled.size()) return false;
  for (size_t i = 0; i < filled.size(); ++i) {
    const TrackEntry& a = reference.entry(i);
    const TrackEntry& b = filled.entry(i);
    if (a.path != b.path || a.title != b.title || a.artist != b.artist || a.bpm != b.bpm ||
        a.status != b.status || reference.icon(i) != filled.icon(i)) {
      return false;
    }
  }
  return true;
}

int benchmarkFileList(const fs::path& work, int files, int records) {
  const fs::path folder = work / "music";
  const fs::path cacheFile = work / TrackInfoCache::kFileName;
  std::printf("File list: a folder of %d MP3 files, a track info cache of %d records\n", files,
              records);
  makeMusicFolder(folder, files, cacheFile, records);
  const TrackInfoCache cache(cacheFile, false, dateStampOf(2026, 12, 16));
  const ShellNamespace shell(work.string());
  const std::optional<ItemIdList> folderList = shell.listOf(folder.string());
  if (!folderList) return 1;
  TrackList list;
  size_t listed = 0;
  const double ours =
      bestOf(kRuns, [&] { listed = fillFileList(shell, *folderList, cache, list); });
  size_t known = 0;
  for (size_t i = 0; i < list.size(); ++i) known += list.entry(i).status > 0 ? 1 : 0;

  CommandRun ls;
  double lsBest = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    ls = runCommand("cd " + shellQuoted(folder.string()) + " && ls -f | wc -l");
    lsBest = std::min(lsBest, ls.seconds);
  }
  if (ls.number < 0) {
    std::printf("  ls failed\n");
    return 1;
  }
  std::printf("  %-34s %10s %12s\n", "", "seconds", "files/s");
  std::printf("  %-34s %10.4f %12.0f   (%zu entries, %zu known to the cache)\n",
              "fill (list, lookups, entries, sort)", ours, static_cast<double>(listed) / ours,
              listed, known);
  std::printf("  %-34s %10.4f %12.0f   (%lld names, with . and ..)\n", "ls -f | wc -l", lsBest,
              static_cast<double>(ls.number) / lsBest, ls.number);
  std::printf("  fill / ls time: %.2f\n", ours / lsBest);
  const bool same = sameAsItemByItem(shell, *folderList, cache, list);
  std::printf("  same rows as one insertion at a time: %s\n\n", same ? "yes" : "NO");
  return same ? 0 : 1;
}

// ---- the database search ----

void makeDatabase(const fs::path& file, int lines) {
  static const char* const kDiscs[] = {"Rock", "Jazz Classics", "Techno", "Caf\xC3\xA9 del Mar",
                                       "House 1999", "Pop"};
  static const char* const kArtists[] = {"Daft Punk", "Moby", "Air", "Cassius", "Stardust",
                                         "The Chemical Brothers", "Fatboy Slim", "Bob Sinclar"};
  static const char* const kWords[] = {"Music", "Night", "Love", "Sound", "Around", "World",
                                       "Better", "Faster", "Groove", "Porcelain", "Sexy", "Boy"};
  std::mt19937 random(11);
  std::ofstream out(file, std::ios::binary);
  for (int i = 0; i < lines; ++i) {
    out << kDiscs[random() % 6] << ' ' << random() % 40 + 1 << "=/media/cdrom/"
        << kDiscs[random() % 6] << '/' << kArtists[random() % 8] << " - " << kWords[random() % 12]
        << ' ' << kWords[random() % 12] << ' ' << i << (i % 10 == 0 ? ".MP3" : ".mp3") << "\r\n";
  }
}

int benchmarkSearch(const fs::path& work, int lines) {
  const fs::path file = work / "mp3DataBase.txt";
  makeDatabase(file, lines);
  std::printf("Database search: %d lines, %.1f MB\n", lines,
              static_cast<double>(fs::file_size(file)) / 1e6);
  DatabaseText text;
  const Clock::time_point loadStart = Clock::now();
  if (!text.load(file.string())) return 1;
  const double load = secondsSince(loadStart);
  std::printf("  load once at start-up: %.3f s\n", load);
  std::printf("  %-18s %9s %9s %10s %10s %10s\n", "mask", "matches", "grep", "ours s", "grep s",
              "grep/ours");
  int failures = 0;
  for (const char* mask : {"", "rock", "daft punk", "/media/cdrom/pop/", "xyzzy", "e",
                           "caf\xC3\xA9"}) {
    size_t found = 0;
    const std::string upper = upperCaseMask(mask);
    const double ours = bestOf(kRuns, [&] { found = text.search(upper).size(); });
    const CommandRun grep = runCommand(grepCountCommand(mask, file));
    std::printf("  %-18s %9zu %9lld %10.4f %10.4f %10.1f%s\n",
                *mask ? mask : "(empty)", found, grep.number, ours, grep.seconds,
                grep.seconds / ours, static_cast<long long>(found) == grep.number ? "" : "  DIFFERENT");
    if (static_cast<long long>(found) != grep.number) ++failures;
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 10'000;
  const int records = argc > 2 ? std::atoi(argv[2]) : 100'000;
  const int lines = argc > 3 ? std::atoi(argv[3]) : 1'000'000;
  mixotron::bench::TemporaryFolder work("mixotron-browser-bench");
  if (work.path().empty()) return 1;
  const int listResult = benchmarkFileList(work.path(), files, records);
  const int searchResult = benchmarkSearch(work.path(), lines);
  return listResult != 0 || searchResult != 0 ? 1 : 0;
}
