// Track info cache lookups with 100,000 records: the indexed cache beside the plain
// linear search over the same records in file order, which gives the same answers.
#include "bench/benchmarks.h"
#include "mixer/deck/track_info_cache.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace mixotron::bench {

namespace {

constexpr int kRecords = 100000;
constexpr int kLookups = 200000;

struct Probe {
  std::string path;
  uint32_t size;
};

std::vector<Probe> makeProbes(std::mt19937& random) {
  // Half of the lookups find a record, half do not (new files in a folder listing).
  std::vector<Probe> probes;
  std::uniform_int_distribution<int> pick(0, kRecords * 2 - 1);
  for (int i = 0; i < kLookups; ++i) {
    int n = pick(random);
    probes.push_back({"/music/Track " + std::to_string(n) + ".mp3",
                      static_cast<uint32_t>(3000000 + n)});
  }
  return probes;
}

const TrackInfo* linearLookup(const std::vector<TrackInfo>& records, const Probe& probe) {
  const int32_t sum = TrackInfoCache::nameSumOf(probe.path);
  for (const TrackInfo& info : records) {
    if (info.nameSum == sum && info.sizeKey == probe.size) return &info;
  }
  return nullptr;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int runTrackCacheBenchmark() {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "mixotron-cache-bench";
  std::filesystem::create_directories(folder);
  std::filesystem::path file = folder / TrackInfoCache::kFileName;
  std::filesystem::remove(file);

  std::mt19937 random(42);
  std::vector<TrackInfo> inFileOrder;
  {
    TrackInfoCache cache(file, true, dateStampOf(2026, 12, 16));
    for (int n = 0; n < kRecords; ++n) {
      TrackInfo info =
          cache.lookup("/music/Track " + std::to_string(n) + ".mp3", 3000000 + n);
      info.bpm = 90.0f + static_cast<float>(n % 80);
      cache.store(info);
    }
    inFileOrder = cache.records();
  }
  std::vector<Probe> probes = makeProbes(random);

  auto start = std::chrono::steady_clock::now();
  TrackInfoCache cache(file, true, dateStampOf(2026, 12, 16));
  const double loadSeconds = secondsSince(start);

  start = std::chrono::steady_clock::now();
  size_t indexedFound = 0;
  for (const Probe& probe : probes) indexedFound += cache.lookup(probe.path, probe.size).bpm > 0;
  const double indexedSeconds = secondsSince(start);

  // The linear search is far slower: time a slice of the same probes.
  const size_t linearCount = probes.size() / 100;
  start = std::chrono::steady_clock::now();
  size_t linearFound = 0;
  for (size_t i = 0; i < linearCount; ++i) linearFound += linearLookup(inFileOrder, probes[i]) != nullptr;
  const double linearSeconds = secondsSince(start);

  size_t indexedFoundInSlice = 0;
  for (size_t i = 0; i < linearCount; ++i) {
    indexedFoundInSlice += cache.lookup(probes[i].path, probes[i].size).bpm > 0;
  }

  const double indexedRate = kLookups / indexedSeconds;
  const double linearRate = static_cast<double>(linearCount) / linearSeconds;
  std::printf("\nTrack info cache, %d records (%.1f MB file)\n", kRecords,
              kRecords * 48 / 1e6);
  std::printf("  load at start-up:          %8.1f ms\n", loadSeconds * 1e3);
  std::printf("  indexed lookups:           %12.0f per second (%zu of %d found)\n", indexedRate,
              indexedFound, kLookups);
  std::printf("  linear search (reference): %12.0f per second (%zu of %zu found, indexed %zu)\n",
              linearRate, linearFound, linearCount, indexedFoundInSlice);
  std::printf("  ratio indexed / linear:    %12.1f x\n", indexedRate / linearRate);
  if (linearFound != indexedFoundInSlice) std::printf("  WARNING: the two searches disagree\n");

  std::filesystem::remove_all(folder);
  return linearFound == indexedFoundInSlice ? 0 : 1;
}

}  // namespace mixotron::bench
