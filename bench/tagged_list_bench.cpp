// Filling the file list for a folder of 10,000 tagged music files of five formats
// (MP3, FLAC, Ogg Vorbis, M4A, WAV, made by the tests' fixture script from our own
// tone), with and without reading their tags:
//   - the fill from the file names alone, which the mixer shows at once;
//   - the fill that opens every file for its tags on the spot;
//   - the reading of the tags on their own thread after the first fill, until the
//     last is in the list, and the time the user-interface thread spends taking
//     them in;
// beside reading the first 4 KB of every file with `head`, the floor of any tag
// reader. The files are hard links to five small files, so the folder costs no
// disk and stays in memory: the figures are those of a warm cache. Prints figures
// and ratios; asserts nothing.
//
//   tagged_list_bench [files]
#include "bench/command_timing.h"
#include "bench/temporary_folder.h"
#include "mixer/browser/file_list_tags.h"
#include "mixer/browser/folder_listing.h"
#include "mixer/browser/track_list.h"
#include "mixer/deck/track_info_cache.h"
#include "platform/shell_namespace.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace mixotron;
using namespace mixotron::bench;

constexpr int kRuns = 3;
constexpr std::array<const char*, 5> kSeeds = {"tagged.mp3", "tagged.flac", "tagged.ogg",
                                               "tagged.m4a", "tagged.wav"};

bool makeTaggedFolder(const fs::path& work, const fs::path& folder, int files) {
  const fs::path seeds = work / "seeds";
  const std::string script = std::string(MIXOTRON_SOURCE_DIR) + "/tests/track_tags/make_tag_fixtures.sh";
  if (std::system(("sh " + shellQuoted(script) + " " + shellQuoted(seeds.string())).c_str()) != 0) {
    std::printf("  the fixture script failed (sox, lame, flac, oggenc, opusenc, ffmpeg needed)\n");
    return false;
  }
  fs::create_directories(folder);
  for (int i = 0; i < files; ++i) {
    const fs::path seed = seeds / kSeeds[static_cast<size_t>(i) % kSeeds.size()];
    const std::string name = "Artist " + std::to_string(i % 300) + " - Title " +
                             std::to_string(i) + seed.extension().string();
    fs::create_hard_link(seed, folder / name);
  }
  return true;
}

const InHistory kNotPlayed = [](const std::string&, const std::string&) { return false; };

struct Background {
  double untilAllIn = 0.0;       // seconds from the start of the reading to the last tag in
  double userInterface = 0.0;    // seconds the apply calls took together
  size_t tagged = 0;
};

// The mixer's way: the fill from the names, then the tags from their own thread,
// taken in every 50 ms as the browser's timer does.
Background readInBackground(const ShellNamespace& shell, const ItemIdList& folder,
                            const TrackInfoCache& cache) {
  TrackList list;
  FileListTags tags(list);
  Background figures;
  const Clock::time_point start = Clock::now();
  tags.start(refillFileList(list, shell, folder, &cache, kNotPlayed, TagReading::Off), &cache,
             kNotPlayed);
  while (tags.busy()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const Clock::time_point apply = Clock::now();
    tags.apply();
    figures.userInterface += secondsSince(apply);
  }
  figures.untilAllIn = secondsSince(start);
  for (size_t i = 0; i < list.size(); ++i) figures.tagged += list.entry(i).bpm > 0.0f ? 1 : 0;
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 10'000;
  TemporaryFolder work("mixotron-tagged-list-bench");
  if (work.path().empty()) return 1;
  const fs::path folder = work.path() / "music";
  std::printf("File list: a folder of %d tagged files (MP3, FLAC, Ogg, M4A, WAV)\n", files);
  if (!makeTaggedFolder(work.path(), folder, files)) return 1;
  const TrackInfoCache cache(work.path() / TrackInfoCache::kFileName, false, 2048260);
  const ShellNamespace shell(work.path().string());
  const std::optional<ItemIdList> folderList = shell.listOf(folder.string());
  if (!folderList) return 1;

  TrackList list;
  const double names = bestOf(
      kRuns, [&] { refillFileList(list, shell, *folderList, &cache, kNotPlayed, TagReading::Off); });
  const double withTags = bestOf(
      kRuns, [&] { refillFileList(list, shell, *folderList, &cache, kNotPlayed, TagReading::On); });
  size_t tagged = 0;
  for (size_t i = 0; i < list.size(); ++i) tagged += list.entry(i).bpm > 0.0f ? 1 : 0;
  const Background background = readInBackground(shell, *folderList, cache);
  const CommandRun head = bestRunOf("cd " + shellQuoted(folder.string()) +
                                        " && find . -type f -print0 | xargs -0 head -q -c 4096 | wc -c",
                                    kRuns);

  std::printf("  fill from the names          %8.1f ms  (%zu rows)\n", names * 1e3, list.size());
  std::printf("  fill reading every tag       %8.1f ms  (%zu rows with a tagged tempo)\n",
              withTags * 1e3, tagged);
  std::printf("  tags on their own thread     %8.1f ms until all are in (%zu tagged), of which\n"
              "    the user-interface thread  %8.1f ms\n",
              background.untilAllIn * 1e3, background.tagged, background.userInterface * 1e3);
  std::printf("  head -c 4096 of every file   %8.1f ms\n", head.seconds * 1e3);
  std::printf("  ratios: tags / names %.1f, tags / head %.2f, per file %.0f us with tags\n",
              withTags / names, withTags / head.seconds, withTags / files * 1e6);
  return 0;
}
