#include "mixer/browser/background_tempo_analysis.h"

#include "mixer/deck/track_info.h"
#include "mixer/deck/track_info_cache.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace mixotron {

namespace {

// The thread yields the processor to anything else (nice 19) and the drive to any
// other reader (the idle I/O class), so the decks' loads never wait for it. Not
// SCHED_IDLE: that thread also takes the cache's lock for a moment, and the engine
// waits on that lock when a deck loads; under a busy machine an idle-class thread
// could be kept from releasing it for a long while.
void lowerThisThreadsPriority() {
  const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
  ::setpriority(PRIO_PROCESS, thread, 19);  // a refusal only leaves it at normal priority
  constexpr int kIoprioWhoProcess = 1;
  constexpr int kIoprioClassIdle = 3;
  constexpr int kIoprioClassShift = 13;
  ::syscall(SYS_ioprio_set, kIoprioWhoProcess, static_cast<int>(thread),
            kIoprioClassIdle << kIoprioClassShift);
}

// The size key of a file's cache record; none when the file cannot be asked.
std::optional<uint32_t> sizeKeyOf(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size == 0) return std::nullopt;
  return static_cast<uint32_t>(size);
}

}  // namespace

BackgroundTempoAnalysis::BackgroundTempoAnalysis(TrackInfoCache& cache, Options options,
                                                 Delivered delivered)
    : cache_(cache), options_(std::move(options)), delivered_(std::move(delivered)) {}

BackgroundTempoAnalysis::~BackgroundTempoAnalysis() { stop(); }

void BackgroundTempoAnalysis::setOrder(std::vector<std::string> paths) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_.load()) return;
  const bool any = !paths.empty();
  queue_.setOrder(std::move(paths));
  if (any && !thread_.joinable()) thread_ = std::thread([this] { run(); });
  changed_.notify_all();
}

void BackgroundTempoAnalysis::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_.store(true);
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

void BackgroundTempoAnalysis::waitUntilIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return stopping_.load() || (!busy_ && queue_.drained()); });
}

size_t BackgroundTempoAnalysis::count(Outcome outcome) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.count(outcome);
}

std::optional<BackgroundTempoAnalysis::Outcome> BackgroundTempoAnalysis::outcomeOf(
    const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.outcomeOf(path);
}

void BackgroundTempoAnalysis::run() {
  if (options_.lowPriority) lowerThisThreadsPriority();
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    std::optional<std::string> path;
    changed_.wait(lock, [&] { return stopping_.load() || (path = queue_.take()); });
    if (stopping_.load()) return;
    busy_ = true;
    lock.unlock();
    const Outcome outcome = process(*path);
    lock.lock();
    busy_ = false;
    // A track cut short by stop() stays taken: nothing is analysed after a stop.
    if (!stopping_.load()) queue_.finish(*path, outcome);
    changed_.notify_all();
  }
}

BackgroundTempoAnalysis::Outcome BackgroundTempoAnalysis::process(const std::string& path) {
  const std::optional<uint32_t> sizeKey = sizeKeyOf(path);
  if (!sizeKey) return Outcome::Failed;
  if (cache_.lookup(path, *sizeKey).bpm != 0.0f) return Outcome::Skipped;
  const TrackTempoAnalyzer::Result result = analyse(path);
  // Cut short by stop(): whatever it measured so far is not the track's tempo.
  if (stopping_.load()) return Outcome::Taken;
  if (!result.opened) return Outcome::Failed;
  if (!result.found) return Outcome::NoTempo;
  // Asked again: a deck may have stored the track meanwhile, or the user fixed
  // its tempo, which the analysis never replaces.
  TrackInfo info = cache_.lookup(path, *sizeKey);
  if (info.bpmConfidence == TrackInfo::kUserFixedConfidence) return Outcome::Skipped;
  TrackTempoAnalyzer::fill(result, info);
  cache_.store(info);
  if (delivered_) delivered_(path, info.bpm);
  return Outcome::Measured;
}

TrackTempoAnalyzer::Result BackgroundTempoAnalysis::analyse(const std::string& path) {
  if (options_.analyse) return options_.analyse(path, options_.range, stopping_);
  // Made here, not with the object: its buffers hold twenty minutes of onsets, and
  // a mixer whose lists never show an unmeasured track needs none.
  if (!analyzer_) analyzer_ = std::make_unique<TrackTempoAnalyzer>();
  return analyzer_->analyze(path, options_.range, &stopping_);
}

}  // namespace mixotron
