// The mixer shell's recurring costs and its footprint: the display thread's beat
// display refresh (both decks' graphs painted into the 735x243 picture) against
// its 17 ms period, the user-interface thread's 100 ms deck panel refresh with
// both decks loaded and one playing, and the resident memory after a full
// start-up. Runs headless in a throw-away home folder. Prints figures; asserts
// nothing.
//
//   shell_bench [PLAYING_MP3 [CUED_MP3]]   (defaults: the test fixtures)
#include "mixer/app/dialogs.h"
#include "mixer/app/main_window.h"
#include "mixer/app/mixer_app.h"
#include "mixer/app/window_messages.h"
#include "mixer/browser/track_entry.h"
#include "mixer/deck/deck.h"
#include "tests/fixtures/fixture_path.h"

#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using mixotron::Deck;
using mixotron::MixerApp;
using Clock = std::chrono::steady_clock;

constexpr int kScopeRefreshes = 2000;
constexpr int kPanelRefreshes = 500;

// No one is there to answer: every box gets its default, every file dialog is
// cancelled.
class SilentDialogs : public mixotron::Dialogs {
 public:
  QMessageBox::StandardButton messageBox(const mixotron::MessageBoxRequest&) override {
    return QMessageBox::Ok;
  }
  QString fileName(const mixotron::FileDialogRequest&) override { return QString(); }
};

// The mixer writes its settings, lock and history under these; a temporary
// folder keeps the user's own untouched.
fs::path isolate() {
  std::string pattern = (fs::temp_directory_path() / "mixotron-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  const fs::path dir = pattern;
  fs::create_directories(dir / "config");
  fs::create_directories(dir / "runtime");
  // Qt refuses a runtime folder that others may read.
  fs::permissions(dir / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  setenv("HOME", dir.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
  fs::current_path(dir);
  return dir;
}

bool pumpUntil(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

void pumpFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

double microsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

struct Summary {
  double mean = 0;
  double max = 0;
};

Summary summarise(const std::vector<double>& micros) {
  Summary s;
  for (double m : micros) s.mean += m;
  s.mean /= static_cast<double>(micros.size());
  s.max = *std::max_element(micros.begin(), micros.end());
  return s;
}

// Kilobytes of a "VmXXX:" line of /proc/self/status, or -1.
long statusKilobytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

bool loadDeck(MixerApp& app, int index, const std::string& path) {
  Deck* d = app.deck(index);
  if (!d) return false;
  mixotron::TrackEntry entry;
  entry.title = fs::path(path).stem().string();
  entry.path = path;
  app.deckEntries[static_cast<size_t>(index)] = mixotron::cloneTrackEntry(entry);
  d->requestLoad(path);
  // The load is done once the deck knows the length and has been placed.
  return pumpUntil([d] { return d->duration.load() > 0 && d->position.load() >= 0; });
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::string playingPath =
      argc > 1 ? argv[1] : mixotron::testing::fixturePath("beat_120bpm.mp3").string();
  const std::string cuedPath =
      argc > 2 ? argv[2] : mixotron::testing::fixturePath("vbr_stereo.mp3").string();
  const fs::path home = isolate();
  if (home.empty()) {
    std::fprintf(stderr, "shell_bench: no temporary folder\n");
    return 1;
  }

  int status = 0;
  {
    QApplication application(argc, argv);
    std::string fatal;
    SilentDialogs dialogs;
    MixerApp app(fatal, dialogs);
    mixotron::MainWindow window(app);
    if (app.onCreate(&window) != 0) {
      std::fprintf(stderr, "shell_bench: start-up failed: %s\n", fatal.c_str());
      app.onDestroy();
      fs::remove_all(home);
      return 1;
    }
    window.showOnScreen();
    app.onActivateApp(true);
    if (!loadDeck(app, 1, cuedPath) || !loadDeck(app, 0, playingPath)) {
      std::fprintf(stderr, "shell_bench: a deck did not load\n");
      status = 1;
    }
    if (status == 0) {
      Deck* playing = app.deck(0);
      playing->play();
      if (!pumpUntil([playing] { return playing->playing.load() != 0 && playing->position.load() > 0; })) {
        std::fprintf(stderr, "shell_bench: deck 0 did not start playing\n");
        status = 1;
      }
    }
    if (status == 0) {
      app.selectDeck(0);
      // Let the first refreshes, graph fills and paints settle before measuring.
      pumpFor(500);

      std::printf("mixer after start-up, decks: %s (playing), %s (cued)\n", playingPath.c_str(),
                  cuedPath.c_str());
      std::printf("  VmRSS  %8.1f MiB\n", static_cast<double>(statusKilobytes("VmRSS")) / 1024.0);
      std::printf("  VmHWM  %8.1f MiB\n", static_cast<double>(statusKilobytes("VmHWM")) / 1024.0);

      // The beat display refresh: the real display thread stays paused (view 1),
      // and this thread does its refresh work in its place, on the live decks,
      // while the interface thread keeps the music going and takes the repaints.
      std::vector<double> scope;
      scope.reserve(kScopeRefreshes);
      std::atomic<bool> scopeDone{false};
      std::thread displayThread([&] {
        for (int i = 0; i < kScopeRefreshes; ++i) {
          const auto start = Clock::now();
          app.display->drawScope();
          scope.push_back(microsSince(start));
          // A short rest, so the decks move on between pictures as they would.
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        scopeDone.store(true);
      });
      pumpUntil([&] { return scopeDone.load(); }, 600000);
      displayThread.join();
      const Summary s = summarise(scope);
      const double period = mixotron::Display::kRefreshPeriodMs * 1000.0;
      std::printf("beat display refresh (display thread), %d refreshes\n", kScopeRefreshes);
      std::printf("  mean %8.1f us  = %6.3f%% of %d ms\n", s.mean, 100.0 * s.mean / period,
                  mixotron::Display::kRefreshPeriodMs);
      std::printf("  max  %8.1f us  = %6.3f%% of %d ms\n", s.max, 100.0 * s.max / period,
                  mixotron::Display::kRefreshPeriodMs);

      // The deck panel refresh: the panel timer's own work, called directly with
      // the event loop run in between so that deck 0's time and platter move on
      // and the repaints asked for are done outside the measurement.
      std::vector<double> panel;
      panel.reserve(kPanelRefreshes);
      for (int i = 0; i < kPanelRefreshes; ++i) {
        pumpFor(10);
        const auto start = Clock::now();
        app.refreshDecks();
        panel.push_back(microsSince(start));
      }
      const Summary p = summarise(panel);
      const double panelPeriod = mixotron::kPanelRefreshPeriodMs * 1000.0;
      std::printf("deck panel refresh (interface thread), %d refreshes, deck 0 playing\n",
                  kPanelRefreshes);
      std::printf("  mean %8.1f us  = %6.3f%% of %d ms\n", p.mean, 100.0 * p.mean / panelPeriod,
                  mixotron::kPanelRefreshPeriodMs);
      std::printf("  max  %8.1f us  = %6.3f%% of %d ms\n", p.max, 100.0 * p.max / panelPeriod,
                  mixotron::kPanelRefreshPeriodMs);
      std::printf("  VmHWM after the runs %8.1f MiB\n",
                  static_cast<double>(statusKilobytes("VmHWM")) / 1024.0);
    }
    if (!app.quitRequested) app.onWindowDestroyed();
  }
  std::error_code ignored;
  fs::current_path(fs::temp_directory_path(), ignored);
  fs::remove_all(home, ignored);
  return status;
}
