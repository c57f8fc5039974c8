// Opening a music database of a million lines, in both programs that read it,
// beside `grep -c -i -F` reading the same file in the same run:
//   - the database maker's open, of a file in any order (sorted while it loads)
//     and of one it wrote itself (in order already);
//   - the mixer's load at start-up, and a search including that load.
// Prints figures and ratios; asserts nothing. Every figure is one thread's work.
//
//   database_bench [lines]
#include "bench/command_timing.h"
#include "bench/temporary_folder.h"
#include "common/music_database_line.h"
#include "cratefiler/music_database.h"
#include "mixer/browser/database_text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace mixotron::bench;

constexpr int kRuns = 3;

double processorSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// The best of a few runs, in wall-clock seconds and in the processor time this
// process spent: on a machine shared with other work the second shows the cost.
struct Timing {
  double wall = 1e30;
  double processor = 1e30;
};

template <typename Work>
Timing timeBestOf(Work work) {
  Timing best;
  for (int run = 0; run < kRuns; ++run) {
    const Clock::time_point start = Clock::now();
    const double processorStart = processorSeconds();
    work();
    best.wall = std::min(best.wall, secondsSince(start));
    best.processor = std::min(best.processor, processorSeconds() - processorStart);
  }
  return best;
}

template <typename Work>
double bestOf(Work work) {
  return timeBestOf(work).wall;
}

CommandRun grepCount(const std::string& mask, const fs::path& file) {
  return bestRunOf(grepCountCommand(mask, file), kRuns);
}

// A DJ's collection in no order: many discs, artists and albums, the lines shuffled
// as a hand-made or merged file has them.
void makeDatabase(const fs::path& file, int lines) {
  static const char* const kDiscs[] = {"Rock", "Jazz Classics", "Techno", "Caf\xC3\xA9 del Mar",
                                       "House", "Pop", "co-op Mix", "Dance"};
  static const char* const kArtists[] = {"Daft Punk", "Moby", "Air", "Cassius", "Stardust",
                                         "The Chemical Brothers", "Fatboy Slim", "Bob Sinclar"};
  static const char* const kWords[] = {"Music", "Night", "Love", "Sound", "Around", "World",
                                       "Better", "Faster", "Groove", "Porcelain", "Sexy", "Boy"};
  std::mt19937 random(11);
  std::vector<std::string> all;
  all.reserve(static_cast<size_t>(lines));
  for (int i = 0; i < lines; ++i) {
    const int disc = static_cast<int>(random() % 400);
    std::string line = std::string(kDiscs[disc % 8]) + ' ' + std::to_string(disc) + "=/media/cdrom/" +
                       kArtists[random() % 8] + "/Album " + std::to_string(random() % 20) + '/' +
                       kArtists[random() % 8] + " - " + kWords[random() % 12] + ' ' +
                       kWords[random() % 12] + ' ' + std::to_string(i) +
                       (i % 10 == 0 ? ".MP3" : ".mp3");
    all.push_back(std::move(line));
  }
  std::shuffle(all.begin(), all.end(), random);
  std::ofstream out(file, std::ios::binary);
  for (const std::string& line : all) out << line << "\r\n";
}

int benchmarkDatabaseMaker(const CommandRun& grep) {
  using mixotron::cratefiler::MusicDatabase;
  std::printf("Database maker, open (read, split, order, drop duplicates)\n");
  size_t entries = 0;
  const Timing unsorted = timeBestOf([&] {
    MusicDatabase database;
    if (database.open()) entries = database.count();
  });
  MusicDatabase written;
  if (!written.open() || !written.save()) return 1;
  const Timing sorted = timeBestOf([&] {
    MusicDatabase database;
    if (database.open()) entries = database.count();
  });
  std::printf("  %-30s %9s %9s %10s\n", "", "wall s", "cpu s", "wall/grep");
  std::printf("  %-30s %9.3f %9.3f %10.2f   (%zu entries)\n", "open, file in no order",
              unsorted.wall, unsorted.processor, unsorted.wall / grep.seconds, entries);
  std::printf("  %-30s %9.3f %9.3f %10.2f\n", "open, file the maker wrote", sorted.wall,
              sorted.processor, sorted.wall / grep.seconds);
  return 0;
}

int benchmarkMixer(const fs::path& file, const CommandRun& grep) {
  std::printf("Mixer, load at start-up and search including the load\n");
  mixotron::DatabaseText text;
  const double load = bestOf([&] { text.load(file.string()); });
  std::printf("  %-34s %9.3f s   %5.1f x grep\n", "load", load, load / grep.seconds);
  std::printf("  %-18s %9s %9s %10s %10s %10s\n", "mask", "matches", "grep", "ours s", "grep s",
              "ours/grep");
  int failures = 0;
  for (const char* mask : {"", "rock", "daft punk", "/album 7/", "xyzzy", "e", "caf\xC3\xA9"}) {
    size_t found = 0;
    const std::string upper = mixotron::upperCaseMask(mask);
    const double ours = bestOf([&] {
      mixotron::DatabaseText loaded;
      loaded.load(file.string());
      found = loaded.search(upper).size();
    });
    const CommandRun peer = grepCount(mask, file);
    const bool same = static_cast<long long>(found) == peer.number;
    std::printf("  %-18s %9zu %9lld %10.3f %10.3f %10.2f%s\n", *mask ? mask : "(empty)", found,
                peer.number, ours, peer.seconds, ours / peer.seconds, same ? "" : "  DIFFERENT");
    failures += same ? 0 : 1;
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
  mixotron::bench::TemporaryFolder work("mixotron-database-bench");
  if (work.path().empty()) return 1;
  const fs::path previous = fs::current_path();
  fs::current_path(work.path());
  const fs::path file = work.path() / std::string(mixotron::kMusicDatabaseFileName);
  makeDatabase(file, lines);
  std::printf("A music database of %d lines, %.1f MB\n", lines,
              static_cast<double>(fs::file_size(file)) / 1e6);
  const CommandRun grep = grepCount("xyzzy", file);
  std::printf("  %-34s %9.3f s\n\n", "peer: grep -c -i -F xyzzy", grep.seconds);
  int failures = benchmarkDatabaseMaker(grep);
  std::printf("\n");
  failures += benchmarkMixer(file, grep);
  fs::current_path(previous);
  return failures == 0 ? 0 : 1;
}
