#pragma once

#include "mixer/browser/tempo_analysis_queue.h"
#include "mixer/deck/tempo_range.h"
#include "mixer/deck/track_tempo_analyzer.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mixotron {

class TrackInfoCache;

// Measures the tempo of listed tracks that have none, on one thread of the lowest
// priority, and keeps each result in the track info cache as mixotron-analyze
// --store does: a tempo the user fixed by hand is never replaced, and the cache's
// lock is held for each lookup and store only, never during an analysis.
//
// Threads: setOrder, stop and the counts from any thread; `delivered` is called on
// the analysis thread (the browser posts it on to its own thread).
class BackgroundTempoAnalysis {
 public:
  using Outcome = TempoAnalysisQueue::Outcome;
  // Measures one file; stops soon once `cancel` is set (tests replace it).
  using Analyse = std::function<TrackTempoAnalyzer::Result(
      const std::string& path, TempoRange range, const std::atomic<bool>& cancel)>;
  // A track's tempo was stored: `bpm` as the cache now holds it.
  using Delivered = std::function<void(const std::string& path, float bpm)>;

  struct Options {
    TempoRange range;
    bool lowPriority = true;  // nice 19 and idle I/O for the thread
    Analyse analyse;          // none: the whole-track analyser
  };

  BackgroundTempoAnalysis(TrackInfoCache& cache, Options options, Delivered delivered);
  // Stops as stop() does.
  ~BackgroundTempoAnalysis();
  BackgroundTempoAnalysis(const BackgroundTempoAnalysis&) = delete;
  BackgroundTempoAnalysis& operator=(const BackgroundTempoAnalysis&) = delete;

  // The tracks wanted, most wanted first (see TempoAnalysisQueue). The thread is
  // made on the first order that names a track.
  void setOrder(std::vector<std::string> paths);
  // Cancels the analysis under way (it ends within one decoded block, nothing of it
  // stored) and ends the thread. Nothing more is analysed afterwards.
  void stop();
  // Waits until every wanted track is taken and finished, or the analysis stopped.
  void waitUntilIdle();

  size_t count(Outcome outcome) const;
  std::optional<Outcome> outcomeOf(const std::string& path) const;

 private:
  void run();
  Outcome process(const std::string& path);
  TrackTempoAnalyzer::Result analyse(const std::string& path);

  TrackInfoCache& cache_;
  const Options options_;
  const Delivered delivered_;
  std::unique_ptr<TrackTempoAnalyzer> analyzer_;  // analysis thread only; made there

  std::atomic<bool> stopping_{false};  // read by the analysis between blocks
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  TempoAnalysisQueue queue_;  // under mutex_
  bool busy_ = false;         // under mutex_: a track is being processed
  std::thread thread_;
};

}  // namespace mixotron
