// The mixer searches the music database with MaskMatch over every line, with no
// index, each time the DJ presses Enter; a collection of a million files must
// still answer at once. This measures that search beside grep on the same file,
// and what the database maker pays to open, save and change a database that size.
#include "bench/temporary_folder.h"
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/benchmarks.h"
#include "common/music_database_line.h"
#include "cratefiler/music_database.h"
#include "platform/atomic_file.h"

namespace mixotron::bench {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t kLineCount = 1'000'000;
constexpr int kMakerChanges = 1000;

// Masks as a DJ types them: a disc name, an artist, a mount point with folder,
// something absent, a single letter (the most candidates), and accented text.
const char* const kMasks[] = {"rock", "daft punk", "/media/cdrom/pop/", "xyzzy", "e",
                              "caf\xC3\xA9"};

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}


// Works in `folder` and returns to the previous current directory afterwards: the
// database maker finds its file through the current directory.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~CurrentDirectory() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
  }
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  fs::path previous_;
};

class LineMaker {
 public:
  std::string next() {
    std::string line = pick(kDiscs) + " " + std::to_string(number_(random_) % 40 + 1) + "=";
    line += pick(kMounts);
    line += pick(kFolders);
    line += pick(kArtists) + " - " + pick(kWords) + " " + pick(kWords) + " " +
            std::to_string(number_(random_));
    line += number_(random_) % 10 == 0 ? ".MP3" : ".mp3";
    return line;
  }

 private:
  template <size_t N>
  std::string pick(const char* const (&choices)[N]) {
    return choices[number_(random_) % N];
  }

  static constexpr const char* kDiscs[] = {"Rock", "Jazz Classics", "Techno", "Caf\xC3\xA9 del Mar",
                                           "House Nation", "Pop Hits", "ROCK ANTHEMS", "Soul"};
  static constexpr const char* kMounts[] = {"/media/cdrom/", "/media/dj/USB STICK/",
                                            "/mnt/cdrom1/", "/home/dj/Music/"};
  static constexpr const char* kFolders[] = {"", "Pop/", "House/Deep House/", "90s/",
                                             "Compilations/Best Of 1999/", "Rock/"};
  static constexpr const char* kArtists[] = {
      "Daft Punk", "Moby", "Bj\xC3\xB6rk", "The Chemical Brothers", "Fatboy Slim",
      "Massive Attack", "DAFT PUNK", "Underworld", "Orbital", "Portishead", "Air",
      "Groove Armada", "Basement Jaxx", "Leftfield", "Faithless", "Robert Miles"};
  static constexpr const char* kWords[] = {"Night", "Around", "World", "Block", "Rockin",
                                           "Porcelain", "Blue", "Sunset", "Dream", "Caf\xC3\xA9",
                                           "Insomnia", "Children", "Born", "Slippy", "Teardrop"};

  std::mt19937 random_{1999};
  std::uniform_int_distribution<unsigned> number_{0, 999'999};
};

std::string makeDatabaseText(size_t lines) {
  LineMaker maker;
  std::string text;
  text.reserve(lines * 80);
  for (size_t i = 0; i < lines; ++i) text += maker.next() + "\r\n";
  return text;
}

// The mixer's reading of the file: every CR and LF ends a line, empty lines skipped.
std::vector<std::string_view> splitLikeTheMixer(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

size_t countMatches(const std::vector<std::string_view>& lines, const std::string& upperMask) {
  size_t matches = 0;
  for (std::string_view line : lines) matches += MaskMatch(line, upperMask) ? 1 : 0;
  return matches;
}

std::string shellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (char byte : text) quoted += byte == '\'' ? std::string("'\\''") : std::string(1, byte);
  return quoted + "'";
}

struct GrepRun {
  bool ran = false;
  size_t matches = 0;
  double seconds = 0;
};

// LC_ALL=C makes grep fold the case of ASCII letters only and compare every other
// byte as it is: the same rule as MaskMatch, so the counts must agree.
GrepRun runGrep(const fs::path& file, const char* mask) {
  const std::string command = "LC_ALL=C grep -c -i -F -e " + shellQuoted(mask) + " " +
                              shellQuoted(file.string());
  GrepRun run;
  const auto start = Clock::now();
  FILE* output = popen(command.c_str(), "r");
  if (!output) return run;
  unsigned long long count = 0;
  const bool read = std::fscanf(output, "%llu", &count) == 1;
  const int status = pclose(output);
  run.seconds = secondsSince(start);
  run.ran = read && status != -1 && WIFEXITED(status) && WEXITSTATUS(status) <= 1;
  run.matches = count;
  return run;
}

bool isAscii(std::string_view text) {
  for (char byte : text) {
    if (static_cast<unsigned char>(byte) >= 0x80) return false;
  }
  return true;
}

double perSecond(double count, double seconds) { return seconds > 0 ? count / seconds : 0; }

void printComparisonHeader() {
  std::printf("  %-20s %10s %10s %14s %14s %10s %10s\n", "mask", "ours", "grep", "ours lines/s",
              "grep lines/s", "ours/grep", "with load");
}

// "ours/grep" compares one search over the lines already in memory, as the mixer
// runs it each time the DJ searches, with one grep run; "with load" adds our one-off
// reading and splitting of the file to our side, since grep reads it every time.
void compareWithGrep(const fs::path& file, const std::vector<std::string_view>& lines,
                     double loadSeconds) {
  printComparisonHeader();
  const auto lineCount = static_cast<double>(lines.size());
  for (const char* mask : kMasks) {
    const std::string upperMask = upperCaseMask(mask);
    const auto start = Clock::now();
    const size_t ours = countMatches(lines, upperMask);
    const double searchSeconds = secondsSince(start);
    const GrepRun grep = runGrep(file, mask);
    if (!grep.ran) {
      std::printf("  %-20s %10zu  grep failed\n", mask, ours);
      continue;
    }
    const double searchRate = perSecond(lineCount, searchSeconds);
    const double grepRate = perSecond(lineCount, grep.seconds);
    std::printf("  %-20s %10zu %10zu %14.0f %14.0f %10.2f %10.2f\n", mask, ours, grep.matches,
                searchRate, grepRate, searchRate / grepRate,
                perSecond(lineCount, searchSeconds + loadSeconds) / grepRate);
    if (ours != grep.matches) {
      std::printf("  %s: match counts differ for '%s'\n",
                  isAscii(mask) ? "WARNING" : "note (accented mask)", mask);
    }
  }
}

void timeTheDatabaseMaker(const fs::path& folder) {
  CurrentDirectory inFolder(folder);
  std::string error;
  auto start = Clock::now();
  cratefiler::MusicDatabase database;
  if (!database.open(&error)) {
    std::printf("  open failed: %s\n", error.c_str());
    return;
  }
  std::printf("  open, unsorted file:    %8.3f s (%zu entries kept)\n", secondsSince(start),
              database.count());
  start = Clock::now();
  if (!database.save(&error)) std::printf("  save failed: %s\n", error.c_str());
  std::printf("  save:                   %8.3f s\n", secondsSince(start));

  start = Clock::now();
  cratefiler::MusicDatabase sorted;
  sorted.open(&error);
  std::printf("  open, sorted file:      %8.3f s\n", secondsSince(start));

  LineMaker freshLines;
  start = Clock::now();
  for (int i = 0; i < kMakerChanges; ++i) sorted.add("New " + freshLines.next());
  std::printf("  add into the database:  %8.1f us each\n",
              secondsSince(start) * 1e6 / kMakerChanges);
  start = Clock::now();
  for (int i = 0; i < kMakerChanges; ++i) sorted.deleteAt(sorted.count() / 3);
  std::printf("  delete from a third in: %8.1f us each\n",
              secondsSince(start) * 1e6 / kMakerChanges);
}

}  // namespace

int runMaskMatchBenchmark() {
  std::printf("MaskMatch over the music database, beside grep\n");
  if (std::system("command -v grep >/dev/null 2>&1") != 0) {
    std::printf("  grep was not found; the comparison cannot run\n");
    return 1;
  }
  TemporaryFolder folder("mixotron-mask-bench");
  if (folder.path().empty()) {
    std::printf("  cannot create a temporary folder\n");
    return 1;
  }
  const fs::path file = folder.path() / kMusicDatabaseFileName;
  {
    std::ofstream out(file, std::ios::binary);
    out << makeDatabaseText(kLineCount);
    if (!out.flush()) {
      std::printf("  cannot write %s\n", file.c_str());
      return 1;
    }
  }

  auto start = Clock::now();
  std::string text;
  std::string error;
  if (!platform::readWholeFile(file, text, &error)) {
    std::printf("  %s\n", error.c_str());
    return 1;
  }
  const std::vector<std::string_view> lines = splitLikeTheMixer(text);
  const double loadSeconds = secondsSince(start);
  std::printf("  %zu lines, %.1f MB; load and split: %.3f s (%.0f lines/s)\n", lines.size(),
              static_cast<double>(text.size()) / 1e6, loadSeconds,
              perSecond(lines.size(), loadSeconds));
  compareWithGrep(file, lines, loadSeconds);

  std::printf("Database maker on the same file\n");
  timeTheDatabaseMaker(folder.path());
  return 0;
}

}  // namespace mixotron::bench
