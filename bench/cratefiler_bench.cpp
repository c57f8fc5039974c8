// The database maker's two slow paths: scanning a large drive, measured beside
// `find ROOT -iname '*.mp3' | wc -l` over the same tree in the same run, and
// filling the results grid (Refresh) over a database of a million entries.
// Prints figures; asserts nothing.
#include "bench/temporary_folder.h"
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "cratefiler/asker.h"
#include "cratefiler/drive_walk.h"
#include "cratefiler/main_form.h"
#include "cratefiler/music_database.h"
#include "cratefiler/volumes.h"
#include "platform/atomic_file.h"

namespace {

namespace fs = std::filesystem;
using mixotron::cratefiler::MusicDatabase;
using Clock = std::chrono::steady_clock;
using mixotron::bench::TemporaryFolder;

constexpr int kArtists = 100;
constexpr int kAlbumsPerArtist = 49;  // with the artists' folders, 5,000 folders
constexpr int kTreeFiles = 100'000;
constexpr size_t kDatabaseEntries = 1'000'000;
constexpr int kRepeats = 3;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double bestOf(int repeats, const std::function<void()>& work) {
  double best = 1e30;
  for (int i = 0; i < repeats; ++i) {
    const auto start = Clock::now();
    work();
    best = std::min(best, secondsSince(start));
  }
  return best;
}


void touch(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
}

// A music collection: artists, their albums, and in each album its tracks and a
// cover picture; some tracks named in capitals as old CD rippers did.
void makeTree(const fs::path& root) {
  const int albums = kArtists * kAlbumsPerArtist;
  int filesMade = 0;
  for (int album = 0; album < albums; ++album) {
    const int artist = album / kAlbumsPerArtist;
    const fs::path folder = root / ("Artist " + std::to_string(artist)) /
                            ("Album " + std::to_string(album % kAlbumsPerArtist));
    fs::create_directories(folder);
    const int files = kTreeFiles / albums + (album < kTreeFiles % albums ? 1 : 0);
    touch(folder / "cover.jpg");
    for (int track = 1; track < files; ++track) {
      const std::string name = "Artist " + std::to_string(artist) + " - Track " +
                               std::to_string(track) + (track % 7 == 0 ? ".MP3" : ".mp3");
      touch(folder / name);
    }
    filesMade += files;
  }
  std::printf("  tree: %d folders, %d files\n", albums + kArtists, filesMade);
}

long findCount(const fs::path& root) {
  const std::string command = "find '" + root.string() + "' -iname '*.mp3' | wc -l";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  long count = -1;
  if (std::fscanf(pipe, "%ld", &count) != 1) count = -1;
  ::pclose(pipe);
  return count;
}

int runScanBenchmark() {
  std::printf("Drive scan of a generated collection beside find\n");
  TemporaryFolder folder("mixotron-cratefiler-bench");
  if (folder.path().empty()) return 1;
  const fs::path drive = folder.path() / "drive";
  makeTree(drive);
  const std::string driveRoot = mixotron::cratefiler::driveRootOf(drive.string());

  findCount(drive);  // both then read a tree the system has in its caches
  long found = 0;
  const double findSeconds = bestOf(kRepeats, [&] { found = findCount(drive); });
  size_t entries = 0;
  const double scanSeconds = bestOf(kRepeats, [&] {
    MusicDatabase database;
    mixotron::cratefiler::ScanOutcome outcome = mixotron::cratefiler::walkDrive("Bench=", driveRoot);
    database.addAll(std::move(outcome.entries));
    entries = database.count();
  });
  std::printf("  find -iname '*.mp3' | wc -l : %8.1f ms, %ld files\n", findSeconds * 1e3, found);
  std::printf("  cratefiler scan into database: %8.1f ms, %zu entries\n", scanSeconds * 1e3, entries);
  std::printf("  ratio scan / find             : %8.2f\n", scanSeconds / findSeconds);
  return static_cast<long>(entries) == found ? 0 : 1;
}

class SilentAsker : public mixotron::cratefiler::Asker {
 public:
  bool askYesNo(QWidget*, QMessageBox::Icon, const QString&, const QString&) override {
    return false;
  }
  void tell(QWidget*, QMessageBox::Icon, const QString&, const QString&) override {}
  UnsavedChoice askAboutUnsavedChanges(QWidget*, const QString&, const QString&) override {
    return UnsavedChoice::closeAnyway;
  }
};

// A million entries as a DJ's collection gives them: many discs, artists, albums.
std::string databaseText() {
  std::string text;
  text.reserve(kDatabaseEntries * 80);
  for (size_t i = 0; i < kDatabaseEntries; ++i) {
    const size_t disc = i / 2000;
    const size_t artist = (i * 7919) % 20000;
    text += (disc % 10 == 3 ? "Rock " : "Disc ") + std::to_string(disc) + "=/media/cdrom/Artist " +
            std::to_string(artist) + "/Album " + std::to_string(i % 40) + "/Artist " +
            std::to_string(artist) + " - Track " + std::to_string(i) + ".mp3\r\n";
  }
  return text;
}

int runRefreshBenchmark() {
  std::printf("Refresh of the results grid over %zu entries\n", kDatabaseEntries);
  TemporaryFolder folder("mixotron-cratefiler-bench");
  if (folder.path().empty()) return 1;
  const fs::path previous = fs::current_path();
  fs::current_path(folder.path());
  if (!mixotron::platform::writeFileAtomically(folder.path() / "mp3DataBase.txt", databaseText())) {
    fs::current_path(previous);
    return 1;
  }

  // A file edited by hand is sorted while it loads; one that cratefiler wrote is in
  // order already, which a single pass confirms.
  MusicDatabase database;
  auto start = Clock::now();
  bool opened = database.open();
  std::printf("  open, unsorted file           : %8.1f ms\n", secondsSince(start) * 1e3);
  opened = opened && database.save();
  start = Clock::now();
  opened = opened && database.open();
  std::printf("  open, file cratefiler wrote   : %8.1f ms\n", secondsSince(start) * 1e3);
  if (!opened) {
    fs::current_path(previous);
    return 1;
  }

  mixotron::cratefiler::SystemVolumes volumes;
  SilentAsker asker;
  start = Clock::now();
  mixotron::cratefiler::MainForm mainForm(std::move(database), volumes, asker);
  mainForm.show();
  QApplication::processEvents();
  std::printf("  window made, filled and shown : %8.1f ms\n", secondsSince(start) * 1e3);

  const struct {
    const char* label;
    const char* mask;
  } searches[] = {{"every entry", ""}, {"mask \"rock\"", "rock"},
                  {"mask \"track 99\"", "track 99"}, {"mask \"xyzzy\" (none)", "xyzzy"}};
  for (const auto& search : searches) {
    mainForm.SearchMask->setText(QString::fromLatin1(search.mask));
    const double seconds = bestOf(kRepeats, [&] {
      mainForm.Button1Click();
      mainForm.repaint();  // the grid paints its first screenful too
    });
    std::printf("  Refresh, %-21s: %8.1f ms, %s\n", search.label, seconds * 1e3,
                qPrintable(mainForm.MatchingPanel->text()));
  }
  fs::current_path(previous);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  int failures = 0;
  failures += runScanBenchmark();
  failures += runRefreshBenchmark();
  return failures == 0 ? 0 : 1;
}
