#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace mixotron::soak {

struct SoakOptions {
  size_t tracks = 120;       // playlist entries, damaged ones included
  size_t damagedEvery = 7;   // every so many entries is damaged; 0: none
  // Once a deck plays alone, it jumps to this position so that the next
  // transition comes soon; 0 lets every track play from its start.
  double shortenTo = 0.7;
  double speed = 0.0;        // times real time; 0: as fast as the processor allows
  bool shortMix = true;      // the browser's default
  bool autoBpm = true;       // the browser's default
  bool threaded = false;     // the engine on its own thread, as in the application
  // The browser's background tempo analysis measures the track folder meanwhile.
  bool backgroundAnalysis = false;
  int heardSeconds = 2;      // a track counts as played once heard this long
  int stuckSeconds = 5;      // a playing deck whose position stands still this long
  int idleSeconds = 10;      // no deck playing this long with entries left
  int warmupLoads = 10;      // tracks loaded before the memory baseline is taken
  double rssAllowanceMiB = 8.0;
  std::filesystem::path fixtures;
  std::filesystem::path scratch;  // empty: a new folder under the temporary folder
  bool keepScratch = false;
  bool verbose = false;
};

// False with `error` set for an unknown option or a bad value; `help` is set when
// the usage was asked for.
bool parseSoakOptions(int argc, char** argv, SoakOptions& options, bool& help, std::string& error);
void printSoakUsage();

}  // namespace mixotron::soak
