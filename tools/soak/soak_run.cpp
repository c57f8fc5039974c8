#include "tools/soak/soak_run.h"

#include "common/music_files.h"
#include "mixer/browser/background_tempo_analysis.h"
#include "mixer/deck/deck.h"
#include "mixer/deck/track_loader.h"
#include "mixer/deck/track_info_cache.h"
#include "mixer/output/virtual_clock_output.h"
#include "tools/soak/soak_app.h"
#include "tools/soak/soak_host.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace mixotron::soak {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
using Clock = std::chrono::steady_clock;

// The window's side may fall this many simulated milliseconds behind the engine
// in a threaded run, as a busy window falls behind its posted messages.
constexpr long long kMostEngineLeadMs = 5;
// With the playlist played out, the run ends once nothing has played this long.
constexpr long long kQuietEndMs = 1000;
// A run that has not played its playlist out in this much simulated time per
// entry is taken as stuck somewhere the other checks do not see.
constexpr long long kMostMsPerEntry = 120000;

// The engine's side: two decks on virtual clocks. Every simulated millisecond runs
// one engine step of each deck, then lets each device play 44 or 45 frames.
class SoakEngine {
 public:
  SoakEngine(SoakHost& host, TrackInfoCache& cache, SoakWatch& watch) : watch_(watch) {
    for (size_t i = 0; i < 2; ++i) {
      auto output = std::make_unique<VirtualClockOutput>(0);
      outputs_[i] = output.get();
      output->start();
      decks_[i] = std::make_unique<Deck>(std::move(output), static_cast<int>(i), host, &cache);
    }
    decks_[0]->setOtherDeck(decks_[1].get());
    decks_[1]->setOtherDeck(decks_[0].get());
    loader_.attach(*decks_[0], *decks_[1]);
  }

  std::array<Deck*, 2> decks() const { return {decks_[0].get(), decks_[1].get()}; }

  void runMillisecond() {
    // The loader thread's turn, taken here so the run stays repeatable: the files
    // are opened outside the engine steps, as in the mixer.
    loader_.serveOnce();
    for (size_t i = 0; i < 2; ++i) {
      const auto before = Clock::now();
      decks_[i]->engineStep();
      const std::chrono::duration<double, std::milli> took = Clock::now() - before;
      watch_.timeStep(static_cast<int>(i), clockMs_ + 1, took.count());
    }
    const int frames = static_cast<int>((clockMs_ + 1) * 441 / 10 - clockMs_ * 441 / 10);
    ++clockMs_;
    for (size_t i = 0; i < 2; ++i) {
      watch_.checkDevice(*decks_[i], *outputs_[i], frames);
      outputs_[i]->advance(frames);
    }
  }

 private:
  SoakWatch& watch_;
  std::array<VirtualClockOutput*, 2> outputs_{};
  std::array<std::unique_ptr<Deck>, 2> decks_;
  TrackLoader loader_;  // no thread of its own: runMillisecond serves it
  long long clockMs_ = 0;
};

// The window's side: the application, the DJ who checks Auto Mix and presses
// "Mix Now !" once, and the watch.
class SoakWindow {
 public:
  SoakWindow(const SoakOptions& options, std::array<Deck*, 2> decks, SoakApp& app, SoakHost& host,
             SoakWatch& watch)
      : options_(options), decks_(decks), app_(app), host_(host), watch_(watch) {}

  // The "Auto Mix" box is checked over a full playlist and two empty decks.
  void begin() {
    app_.setTime(0);
    app_.checkAutoMix();
  }

  // One simulated millisecond; false once the run is over.
  bool runMillisecond(long long nowMs) {
    app_.setTime(nowMs);
    for (const DeckEvent& event : host_.takeEvents()) app_.handle(event);
    app_.runTimers();
    startOnce();
    shortenSoleDeck();
    watch_.observe(nowMs, decks_.data(), app_.levels(), app_.playlistSize());
    return !watch_.failed() && !playedOut(nowMs) && !overtime(nowMs);
  }

 private:
  bool anyPlaying() const {
    return decks_[0]->playing.load(kRelaxed) || decks_[1]->playing.load(kRelaxed);
  }
  bool anyLoadPending() const { return decks_[0]->loadPending() || decks_[1]->loadPending(); }

  // Once the first loads have been taken, "Mix Now !" plays a deck.
  void startOnce() {
    if (started_ || anyLoadPending()) return;
    started_ = true;
    app_.pressMixNow();
  }

  // A deck playing alone jumps ahead, so that its mix point comes soon.
  void shortenSoleDeck() {
    if (options_.shortenTo <= 0.0 || app_.mixRunning()) return;
    const bool playing0 = decks_[0]->playing.load(kRelaxed) != 0;
    const bool playing1 = decks_[1]->playing.load(kRelaxed) != 0;
    if (playing0 == playing1) return;
    const int d = playing0 ? 0 : 1;
    Deck& deck = *decks_[static_cast<size_t>(d)];
    const float position = deck.position.load(kRelaxed);
    const auto target = static_cast<float>(options_.shortenTo);
    if (watch_.wasShortened(d) || deck.loadPending() || position < 0.0f || position >= target) return;
    deck.playFrom(target);
    watch_.shortened(d);
  }

  bool playedOut(long long nowMs) {
    if (app_.playlistSize() > 0 || anyPlaying() || anyLoadPending() || app_.mixRunning()) {
      quietSinceMs_ = -1;
      return false;
    }
    if (quietSinceMs_ < 0) quietSinceMs_ = nowMs;
    return nowMs - quietSinceMs_ >= kQuietEndMs;
  }

  bool overtime(long long nowMs) {
    const long long limit = static_cast<long long>(options_.tracks) * kMostMsPerEntry;
    if (nowMs < limit) return false;
    watch_.fail(nowMs, "the playlist was not played out within " + std::to_string(limit / 1000) +
                           " s of simulated time");
    return true;
  }

  const SoakOptions& options_;
  std::array<Deck*, 2> decks_;
  SoakApp& app_;
  SoakHost& host_;
  SoakWatch& watch_;
  bool started_ = false;
  long long quietSinceMs_ = -1;
};

// Holds the simulated clock to `speed` times real time; 0 lets it run free.
class Pacer {
 public:
  explicit Pacer(double speed) : speed_(speed), start_(Clock::now()) {}
  void keepPace(long long simulatedMs) const {
    if (speed_ <= 0.0 || simulatedMs % 16 != 0) return;
    const auto due = start_ + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double, std::milli>(simulatedMs / speed_));
    std::this_thread::sleep_until(due);
  }

 private:
  double speed_;
  Clock::time_point start_;
};

// Engine and window take turns, one simulated millisecond each: the same run every
// time.
long long runInTurns(SoakEngine& engine, SoakWindow& window, const Pacer& pacer) {
  long long nowMs = 0;
  bool going = true;
  while (going) {
    engine.runMillisecond();
    ++nowMs;
    going = window.runMillisecond(nowMs);
    pacer.keepPace(nowMs);
  }
  return nowMs;
}

// The engine on a thread of its own, as in the mixer, a few milliseconds ahead of
// the window's side at most.
long long runThreaded(SoakEngine& engine, SoakWindow& window, const Pacer& pacer) {
  std::atomic<long long> engineMs{0};
  std::atomic<long long> windowMs{0};
  std::atomic<bool> stop{false};
  std::thread engineThread([&] {
    while (!stop.load(std::memory_order_acquire)) {
      const long long done = engineMs.load(kRelaxed);
      if (done - windowMs.load(std::memory_order_acquire) >= kMostEngineLeadMs) {
        std::this_thread::yield();
        continue;
      }
      engine.runMillisecond();
      engineMs.store(done + 1, std::memory_order_release);
      pacer.keepPace(done + 1);
    }
  });
  long long nowMs = 0;
  for (bool going = true; going;) {
    if (engineMs.load(std::memory_order_acquire) <= nowMs) {
      std::this_thread::yield();
      continue;
    }
    ++nowMs;
    going = window.runMillisecond(nowMs);
    windowMs.store(nowMs, std::memory_order_release);
  }
  stop.store(true, std::memory_order_release);
  engineThread.join();
  return nowMs;
}

// The music files of the track folder in name order, as its file list shows them.
std::vector<std::string> musicFilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    if (isMusicFileName(item.path().filename().string())) files.push_back(item.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The mixer's background tempo analysis over the track folder, on its own
// low-priority thread as in the mixer, sharing the decks' track info cache.
class SoakAnalysis {
 public:
  SoakAnalysis(TrackInfoCache& cache, const std::filesystem::path& folder)
      : files_(musicFilesIn(folder)), analysis_(cache, {}, nullptr) {
    analysis_.setOrder(files_);
  }

  // Stops it (a track perhaps in hand) and tells what it did.
  SoakFigures::Analysis finish() {
    using Outcome = BackgroundTempoAnalysis::Outcome;
    SoakFigures::Analysis figures;
    figures.ran = true;
    figures.files = files_.size();
    const auto before = Clock::now();
    analysis_.stop();
    figures.stopMs = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
    figures.measured = analysis_.count(Outcome::Measured);
    figures.noTempo = analysis_.count(Outcome::NoTempo);
    figures.failed = analysis_.count(Outcome::Failed);
    figures.skipped = analysis_.count(Outcome::Skipped);
    return figures;
  }

 private:
  std::vector<std::string> files_;
  BackgroundTempoAnalysis analysis_;
};

}  // namespace

SoakFigures runSoak(const SoakOptions& options, const std::vector<SoakEntry>& entries,
                    const std::filesystem::path& scratch) {
  // The cache outlives the decks: each stores what it learnt as it goes.
  TrackInfoCache cache(scratch / TrackInfoCache::kFileName, true, todayDateStamp());
  SoakHost host;
  host.autoBpmOn.store(options.autoBpm);
  SoakWatch watch(options, entries);
  SoakEngine engine(host, cache, watch);
  SoakApp app(engine.decks(), host, &cache, options, watch);
  app.fillPlaylist(entries);
  SoakWindow window(options, engine.decks(), app, host, watch);

  std::optional<SoakAnalysis> analysis;
  if (options.backgroundAnalysis) analysis.emplace(cache, scratch);
  const auto started = Clock::now();
  window.begin();
  const Pacer pacer(options.speed);
  const long long simulatedMs =
      options.threaded ? runThreaded(engine, window, pacer) : runInTurns(engine, window, pacer);
  const double wall = std::chrono::duration<double>(Clock::now() - started).count();
  SoakFigures figures = watch.finish(simulatedMs, wall, app.playlistSize());
  if (analysis) figures.analysis = analysis->finish();
  return figures;
}

}  // namespace mixotron::soak
