// mixotron-analyze: measures the tempo and the start and end of the music of MP3
// files with the mixer's own decoder and beat analysis, as fast as the processor
// allows. With --store the results go into Mixotron.idb of the current directory,
// under the key a deck uses, so the browser shows tempos of tracks never played.
#include "common/settings.h"
#include "mixer/deck/offline_analysis.h"
#include "mixer/deck/track_info_cache.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

void printUsage() {
  std::fprintf(stderr,
               "Usage: mixotron-analyze [--store] [--standard | --optimized] FILE...\n"
               "  --store      keep the results in Mixotron.idb of the current directory\n"
               "  --standard   use the standard beat detector\n"
               "  --optimized  use the optimized beat detector\n"
               "Without a detector option, the \"Optimized beat detection\" setting decides.\n");
}

bool settingChoosesOptimized() {
  mixotron::Settings settings;
  std::string ignored;
  settings.load(ignored);  // an invalid sound set-up does not matter here
  return settings.optimizedBeatDetection;
}

}  // namespace

int main(int argc, char** argv) {
  bool store = false;
  int detector = -1;  // -1: from the settings
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--store") == 0) {
      store = true;
    } else if (std::strcmp(argv[i], "--standard") == 0) {
      detector = 0;
    } else if (std::strcmp(argv[i], "--optimized") == 0) {
      detector = 1;
    } else if (std::strcmp(argv[i], "--help") == 0 || argv[i][0] == '-') {
      printUsage();
      return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
    } else {
      files.emplace_back(argv[i]);
    }
  }
  if (files.empty()) {
    printUsage();
    return 2;
  }
  const bool optimized = detector < 0 ? settingChoosesOptimized() : detector == 1;

  // Only a run that stores touches Mixotron.idb; it then continues from what the
  // cache knows of each track, as a deck loading it would.
  std::optional<mixotron::TrackInfoCache> cache;
  if (store) cache.emplace(optimized);
  int failures = 0;
  double audioSeconds = 0.0;
  const auto started = std::chrono::steady_clock::now();
  for (const std::string& file : files) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    const uint32_t sizeKey = error ? 0 : static_cast<uint32_t>(size);
    mixotron::TrackInfo start;
    if (cache) {
      start = cache->lookup(file, sizeKey);
    } else {
      start.sizeKey = sizeKey;
      start.nameSum = mixotron::TrackInfoCache::nameSumOf(file);
      start.detectorMode = optimized ? 1 : 0;
    }
    const mixotron::OfflineAnalysis result = mixotron::analyzeTrack(file, start, optimized);
    if (!result.opened) {
      std::printf("%s: cannot analyse: %s\n", file.c_str(), result.error.c_str());
      ++failures;
      continue;
    }
    audioSeconds += result.seconds;
    const mixotron::TrackInfo& info = result.info;
    std::printf("%s: %.2f BPM (confidence %d), music from %.4f to %.4f, %.1f s\n", file.c_str(),
                static_cast<double>(info.bpm), info.bpmConfidence,
                static_cast<double>(info.startPoint), static_cast<double>(info.endPoint),
                result.seconds);
    if (cache) cache->store(info);
  }
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (audioSeconds > 0.0 && elapsed > 0.0) {
    std::printf("analysed %.1f s of audio in %.2f s: %.0f x real time\n", audioSeconds, elapsed,
                audioSeconds / elapsed);
  }
  if (cache && !cache->save()) {
    std::fprintf(stderr, "Cannot write %s\n", cache->filePath().c_str());
    return 1;
  }
  return failures == 0 ? 0 : 1;
}
