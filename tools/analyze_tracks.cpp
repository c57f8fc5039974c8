// mixotron-analyze: measures the tempo and the first beat of music files with the
// whole-track analysis, or with the deck's own in-play beat detection (--in-play), as fast
// as the processor allows. Folders are searched for music files, subfolders
// included. With --store the results go into Mixotron.idb of the current
// directory, under the key a deck uses, so the browser shows tempos of tracks
// never played.
#include "common/music_files.h"
#include "common/settings.h"
#include "mixer/deck/offline_analysis.h"
#include "mixer/deck/track_info_cache.h"
#include "mixer/deck/track_tempo_analyzer.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using mixotron::TrackInfo;
using mixotron::TrackTempoAnalyzer;

// Upper bound for --jobs; parseNumber refuses anything above it, so at most this many worker
// threads start.
constexpr int kMaxJobs = 64;

void printUsage() {
  std::fprintf(stderr,
               "Usage: mixotron-analyze [OPTION]... FILE|FOLDER...\n"
               "  --store        keep the results in Mixotron.idb of the current directory\n"
               "  --jobs N       analyse N files at a time (default 1)\n"
               "  --range LOW    show tempos from LOW to twice LOW BPM (60, 70, 80, 90, 100;\n"
               "                 0 as found); without it the \"Tempo range\" setting decides\n"
               "  --in-play      use the deck's own in-play beat detection instead of the\n"
               "                 whole-track analysis\n"
               "  --standard     the in-play detection, standard detector\n"
               "  --optimized    the in-play detection, optimized detector\n"
               "With --in-play alone, the \"Optimized beat detection\" setting decides.\n"
               "Folders are searched for music files, subfolders included.\n");
}

// Filled by parseOptions; a -1 in detector or range means the stored settings decide in
// readSettings. Later flags override earlier ones, so "--standard --optimized" ends with detector
// 1.
struct Options {
  bool store = false;
  bool inPlay = false;
  int detector = -1;    // -1: from the settings
  int jobs = 1;
  int range = -1;       // -1: from the settings
  std::vector<std::string> paths;
};

// The whole text must be a base-10 integer inside [low, high]: "8" with 1..64 gives 8, while "8x",
// "" and "0" fail and leave out untouched.
bool parseNumber(const char* text, int low, int high, int& out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < low || value > high) return false;
  out = static_cast<int>(value);
  return true;
}

// 0 to go on, else the exit status.
int parseOptions(int argc, char** argv, Options& options) {
  // An option that needs a value but comes last fails hasValue, falls through to the dash branch,
  // and prints the usage with status 2.
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(arg, "--store") == 0) {
      options.store = true;
    } else if (std::strcmp(arg, "--in-play") == 0) {
      options.inPlay = true;
    } else if (std::strcmp(arg, "--standard") == 0) {
      options.inPlay = true;
      options.detector = 0;
    } else if (std::strcmp(arg, "--optimized") == 0) {
      options.inPlay = true;
      options.detector = 1;
    } else if (std::strcmp(arg, "--jobs") == 0 && hasValue) {
      if (!parseNumber(argv[++i], 1, kMaxJobs, options.jobs)) {
        std::fprintf(stderr, "mixotron-analyze: --jobs takes a number from 1 to %d\n", kMaxJobs);
        return 2;
      }
    } else if (std::strcmp(arg, "--range") == 0 && hasValue) {
      // atoi here only asks TempoRange which lowest tempo it would pick. A value is accepted only
      // when parseNumber takes the whole text and fromSetting gives back that same lowest, so
      // numbers it maps elsewhere are refused.
      const int asked = std::atoi(argv[++i]);
      const auto chosen = mixotron::TempoRange::fromSetting(static_cast<uint32_t>(asked));
      if (!parseNumber(argv[i], 0, 1000, options.range) || chosen.lowest != asked) {
        std::fprintf(stderr, "mixotron-analyze: --range takes 0, 60, 70, 80, 90 or 100\n");
        return 2;
      }
    } else if (std::strcmp(arg, "--help") == 0) {
      printUsage();
      // Negative means help was shown; main turns it into exit status 0.
      return -1;
    } else if (arg[0] == '-') {
      printUsage();
      return 2;
    } else {
      options.paths.emplace_back(arg);
    }
  }
  if (options.paths.empty()) {
    printUsage();
    return 2;
  }
  return 0;
}

// Files as given; folders replaced by the music files inside them, in name order.
// A folder that cannot be read is said so, and counts as a failure.
std::vector<std::string> collectFiles(const std::vector<std::string>& paths, int& failures) {
  // Paths that are not folders, missing ones included, pass through unchanged and fail later when
  // analysed. Files are sorted within each folder only, so folders keep the order they were given
  // in.
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    std::error_code error;
    if (!fs::is_directory(path, error)) {
      files.push_back(path);
      continue;
    }
    std::vector<std::string> found;
    // Unreadable subfolders are skipped silently; any other error ends the walk, but files found
    // before it are still kept.
    fs::recursive_directory_iterator walk(path, fs::directory_options::skip_permission_denied,
                                          error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
      // An entry whose kind cannot be read counts as not a regular file and is skipped.
      std::error_code kindError;
      if (walk->is_regular_file(kindError) &&
          mixotron::isMusicFileName(walk->path().filename().string())) {
        found.push_back(walk->path().string());
      }
    }
    if (error) {
      std::printf("%s: cannot read the folder: %s\n", path.c_str(), error.message().c_str());
      ++failures;
    }
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

// The detector and tempo range actually used, after options and stored settings are combined.
struct Settings {
  bool optimized = true;
  mixotron::TempoRange range;
};

Settings readSettings(const Options& options) {
  mixotron::Settings stored;
  std::string ignored;
  // Errors from loading are dropped; stored keeps whatever load left in it.
  stored.load(ignored);  // an invalid sound set-up does not matter here
  Settings settings;
  settings.optimized =
      options.detector < 0 ? stored.optimizedBeatDetection : options.detector == 1;
  settings.range = mixotron::TempoRange::fromSetting(
      options.range < 0 ? stored.tempoRange : static_cast<uint32_t>(options.range));
  return settings;
}

// What one file gave, ready to print and store.
struct Outcome {
  bool done = false;
  bool opened = false;
  std::string line;
  double seconds = 0.0;
  TrackInfo info;
};

// With a cache, the record is looked up by path and size, so the analysis continues from what the
// cache knows. Without one, a fresh record keyed by size and name sum gets the detector mode from
// the settings. A size that cannot be read becomes key 0, and larger sizes are cut to 32 bits.
TrackInfo startingRecord(const std::string& file, const mixotron::TrackInfoCache* cache,
                         bool optimized) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  const uint32_t sizeKey = error ? 0 : static_cast<uint32_t>(size);
  if (cache) return cache->lookup(file, sizeKey);
  TrackInfo start;
  start.sizeKey = sizeKey;
  start.nameSum = mixotron::TrackInfoCache::nameSumOf(file);
  start.detectorMode = optimized ? 1 : 0;
  return start;
}

// Formats into a 256-byte buffer, which vsnprintf truncates. The file name is joined outside the
// buffer, so long paths are never cut.
[[gnu::format(printf, 2, 3)]] std::string line(const std::string& file, const char* pattern, ...) {
  char text[256];
  va_list values;
  va_start(values, pattern);
  std::vsnprintf(text, sizeof text, pattern, values);
  va_end(values);
  return file + ": " + text;
}

// Prints one of three lines: a stored tempo, a tempo too unsure to store, or none. fill copies the
// result into the starting record in each opened case, so even a failed search produces a record
// to store.
Outcome analyseWhole(TrackTempoAnalyzer& analyzer, const std::string& file, TrackInfo start,
                     const Settings& settings) {
  Outcome outcome;
  const TrackTempoAnalyzer::Result result = analyzer.analyze(file, settings.range);
  outcome.opened = result.opened;
  if (!result.opened) {
    outcome.line = file + ": cannot analyse: " + result.error;
    return outcome;
  }
  outcome.seconds = result.seconds;
  if (result.found) {
    outcome.line = line(file, "%.2f BPM (confidence %.2f), first beat at %.3f s, %.1f s",
                        static_cast<double>(result.bpm), result.confidence,
                        result.firstBeatSeconds, result.seconds);
  } else if (result.bpm > 0.0f) {
    outcome.line = line(file, "%.2f BPM (confidence %.2f, too unsure to store), %.1f s",
                        static_cast<double>(result.bpm), result.confidence, result.seconds);
  } else {
    outcome.line = line(file, "no tempo found, %.1f s", result.seconds);
  }
  TrackTempoAnalyzer::fill(result, start);
  outcome.info = start;
  return outcome;
}

// analyzeTrack starts from the given record, and its own info replaces that record in the outcome.
Outcome analyseInPlay(const std::string& file, const TrackInfo& start,
                        const Settings& settings) {
  Outcome outcome;
  const mixotron::OfflineAnalysis result =
      mixotron::analyzeTrack(file, start, settings.optimized, settings.range);
  outcome.opened = result.opened;
  if (!result.opened) {
    outcome.line = file + ": cannot analyse: " + result.error;
    return outcome;
  }
  outcome.seconds = result.seconds;
  const TrackInfo& info = result.info;
  outcome.line = line(file, "%.2f BPM (confidence %d), music from %.4f to %.4f, %.1f s",
                      static_cast<double>(info.bpm), info.bpmConfidence,
                      static_cast<double>(info.startPoint), static_cast<double>(info.endPoint),
                      result.seconds);
  outcome.info = info;
  return outcome;
}

// Hands out the files to the workers and gives the outcomes back in file order.
class Work {
 public:
  // One outcome slot per file, indexed like the files vector.
  explicit Work(size_t count) : outcomes_(count) {}

  // fetch_add hands each index to exactly one worker. Past the end it returns nothing, and next_
  // may keep growing beyond the size harmlessly.
  std::optional<size_t> take() {
    const size_t next = next_.fetch_add(1);
    if (next >= outcomes_.size()) return std::nullopt;
    return next;
  }
  // done is set after the move because the incoming outcome carries false. notify_all is needed
  // because the main thread waits for one particular index.
  void finish(size_t index, Outcome outcome) {
    std::lock_guard<std::mutex> hold(lock_);
    outcomes_[index] = std::move(outcome);
    outcomes_[index].done = true;
    ++finished_;
    changed_.notify_all();
  }
  // Waits for the outcome of file `index`; also reports how many are finished.
  Outcome wait(size_t index, size_t& finished) {
    std::unique_lock<std::mutex> hold(lock_);
    // Waiting for a given index keeps the printing in file order even when later files finish
    // first. The outcome is moved out, so each index must be waited for only once.
    changed_.wait(hold, [&] { return outcomes_[index].done; });
    finished = finished_;
    return std::move(outcomes_[index]);
  }

 private:
  std::atomic<size_t> next_{0};
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Outcome> outcomes_;
  size_t finished_ = 0;
};

void runWorker(Work& work, const std::vector<std::string>& files,
               const mixotron::TrackInfoCache* cache, const Settings& settings, bool inPlay) {
  // One analyzer per worker, made only for whole-track mode and reused for every file that worker
  // takes.
  std::optional<TrackTempoAnalyzer> analyzer;
  if (!inPlay) analyzer.emplace();
  while (const std::optional<size_t> index = work.take()) {
    const std::string& file = files[*index];
    const TrackInfo start = startingRecord(file, cache, settings.optimized);
    work.finish(*index, inPlay ? analyseInPlay(file, start, settings)
                                 : analyseWhole(*analyzer, file, start, settings));
  }
}

// Draws only when stderr is a terminal; "\r" rewrites the same line, and the newline comes once
// the last file is done.
void showProgress(bool terminal, size_t finished, size_t total) {
  if (!terminal) return;
  std::fprintf(stderr, "\ranalysed %zu of %zu files", finished, total);
  if (finished == total) std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // Any nonzero status ends the run; -1 from --help becomes success.
  if (const int status = parseOptions(argc, argv, options)) return status < 0 ? 0 : status;
  const Settings settings = readSettings(options);
  int failures = 0;
  const std::vector<std::string> files = collectFiles(options.paths, failures);

  // Only a run that stores touches Mixotron.idb; it then continues from what the
  // cache knows of each track, as a deck loading it would. The results are
  // stored here, by this thread alone, in file order.
  std::optional<mixotron::TrackInfoCache> cache;
  // The cache is opened only with --store.
  if (options.store) cache.emplace(settings.optimized);
  const mixotron::TrackInfoCache* shared = cache ? &*cache : nullptr;

  const auto started = std::chrono::steady_clock::now();
  Work work(files.size());
  std::vector<std::thread> workers;
  // Never more threads than files, but at least one. With no files, that single worker finds
  // nothing to take and the loop below does not run.
  const int jobs = std::min<int>(options.jobs, std::max<int>(1, static_cast<int>(files.size())));
  for (int i = 0; i < jobs; ++i) {
    workers.emplace_back(runWorker, std::ref(work), std::cref(files), shared, std::cref(settings),
                         options.inPlay);
  }
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  double audioSeconds = 0.0;
  // This thread takes outcomes in file order, prints them and alone stores them, so the cache is
  // written from one thread only.
  for (size_t i = 0; i < files.size(); ++i) {
    size_t finished = 0;
    const Outcome outcome = work.wait(i, finished);
    showProgress(terminal, finished, files.size());
    std::printf("%s\n", outcome.line.c_str());
    std::fflush(stdout);
    // A file that could not be opened counts as a failure: it is neither timed nor stored.
    if (!outcome.opened) {
      ++failures;
      continue;
    }
    audioSeconds += outcome.seconds;
    if (cache) cache->store(outcome.info);
  }
  // Every outcome has been collected by now, so each worker has finished or is about to.
  for (std::thread& worker : workers) worker.join();

  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The speed line appears only when some audio was analysed and time was measured.
  if (audioSeconds > 0.0 && elapsed > 0.0) {
    std::printf("analysed %.1f s of audio in %.2f s: %.0f x real time\n", audioSeconds, elapsed,
                audioSeconds / elapsed);
  }
  // Failing to save gives exit status 1 even when every file succeeded.
  if (cache && !cache->save()) {
    std::fprintf(stderr, "Cannot write %s\n", cache->filePath().c_str());
    return 1;
  }
  // Failures count both folders that could not be read and files that could not be opened.
  return failures == 0 ? 0 : 1;
}
