// mixotron-soak: plays a long generated playlist, damaged files mixed in, through
// two decks and the automatic mix on a simulated clock, much faster than real
// time, and fails on a stuck deck, a chain that stops playing, or memory that
// keeps growing. scripts/soak.sh builds and runs it.
#include "tools/soak/soak_options.h"
#include "tools/soak/soak_report.h"
#include "tools/soak/soak_run.h"
#include "tools/soak/soak_tracks.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace mixotron::soak;

// A new, empty folder under the system's temporary folder.
fs::path makeScratchFolder() {
  std::string pattern = (fs::temp_directory_path() / "mixotron-soak-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return {};
  return pattern;
}

size_t countDamaged(const std::vector<SoakEntry>& entries) {
  size_t damaged = 0;
  for (const SoakEntry& entry : entries) damaged += isDamaged(entry.kind) ? 1 : 0;
  return damaged;
}

}  // namespace

int main(int argc, char** argv) {
  SoakOptions options;
#ifdef MIXOTRON_SOAK_FIXTURES
  options.fixtures = MIXOTRON_SOAK_FIXTURES;
#endif
  bool help = false;
  std::string error;
  if (!parseSoakOptions(argc, argv, options, help, error)) {
    std::fprintf(stderr, "mixotron-soak: %s\n", error.c_str());
    printSoakUsage();
    return 2;
  }
  if (help) {
    printSoakUsage();
    return 0;
  }
  const bool madeScratch = options.scratch.empty();
  if (madeScratch) options.scratch = makeScratchFolder();
  if (options.scratch.empty()) {
    std::fprintf(stderr, "mixotron-soak: cannot make a scratch folder\n");
    return 2;
  }
  const std::vector<SoakEntry> entries =
      buildSoakFolder(options.fixtures, options.scratch, options.tracks, options.damagedEvery, error);
  if (entries.empty()) {
    std::fprintf(stderr, "mixotron-soak: %s\n", error.c_str());
    return 2;
  }
  printSoakSetup(options, countDamaged(entries), options.scratch.c_str());
  const SoakFigures figures = runSoak(options, entries, options.scratch);
  printSoakReport(options, figures);
  if (madeScratch && !options.keepScratch) {
    std::error_code ignored;
    fs::remove_all(options.scratch, ignored);
  }
  return figures.failures.empty() ? 0 : 1;
}
