#include "tools/soak/soak_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace mixotron::soak {

namespace {

bool parseNumber(const char* text, double low, double high, double& value) {
  char* end = nullptr;
  const double parsed = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(parsed >= low && parsed <= high)) return false;
  value = parsed;
  return true;
}

template <typename T>
bool parseWhole(const char* text, double low, double high, T& value) {
  double parsed = 0;
  if (!parseNumber(text, low, high, parsed) || parsed != static_cast<double>(static_cast<long long>(parsed))) {
    return false;
  }
  value = static_cast<T>(parsed);
  return true;
}

// One option that takes a value; false when the value is bad.
bool applyValue(std::string_view name, const char* value, SoakOptions& o) {
  if (name == "--tracks") return parseWhole(value, 1, 100000, o.tracks);
  if (name == "--damaged-every") return parseWhole(value, 0, 100000, o.damagedEvery);
  if (name == "--shorten-to") return parseNumber(value, 0.0, 0.79, o.shortenTo);
  if (name == "--speed") return parseNumber(value, 0.0, 1e6, o.speed);
  if (name == "--heard-seconds") return parseWhole(value, 0, 3600, o.heardSeconds);
  if (name == "--stuck-seconds") return parseWhole(value, 1, 3600, o.stuckSeconds);
  if (name == "--idle-seconds") return parseWhole(value, 1, 3600, o.idleSeconds);
  if (name == "--warmup-loads") return parseWhole(value, 1, 100000, o.warmupLoads);
  if (name == "--rss-allowance-mib") return parseNumber(value, 0.0, 1e6, o.rssAllowanceMiB);
  if (name == "--fixtures") return (o.fixtures = value, true);
  if (name == "--scratch") return (o.scratch = value, true);
  return false;
}

bool takesValue(std::string_view name) {
  for (const char* known : {"--tracks", "--damaged-every", "--shorten-to", "--speed",
                            "--heard-seconds", "--stuck-seconds", "--idle-seconds",
                            "--warmup-loads", "--rss-allowance-mib", "--fixtures", "--scratch"}) {
    if (name == known) return true;
  }
  return false;
}

// One option without a value; false when unknown.
bool applyFlag(std::string_view name, SoakOptions& o) {
  if (name == "--long-mix") return (o.shortMix = false, true);
  if (name == "--short-mix") return (o.shortMix = true, true);
  if (name == "--no-auto-bpm") return (o.autoBpm = false, true);
  if (name == "--threaded") return (o.threaded = true, true);
  if (name == "--background-analysis") return (o.backgroundAnalysis = true, true);
  if (name == "--keep") return (o.keepScratch = true, true);
  if (name == "--verbose") return (o.verbose = true, true);
  if (name == "--full-tracks") return (o.shortenTo = 0.0, true);
  return false;
}

}  // namespace

bool parseSoakOptions(int argc, char** argv, SoakOptions& options, bool& help, std::string& error) {
  help = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (name == "--help" || name == "-h") {
      help = true;
      return true;
    }
    if (takesValue(name)) {
      if (i + 1 >= argc || !applyValue(name, argv[i + 1], options)) {
        error = "bad or missing value for " + std::string(name);
        return false;
      }
      ++i;
    } else if (!applyFlag(name, options)) {
      error = "unknown option " + std::string(name);
      return false;
    }
  }
  return true;
}

void printSoakUsage() {
  std::fprintf(stderr,
      "Usage: mixotron-soak [options]\n"
      "Plays a generated playlist through two decks on virtual clocks with the\n"
      "automatic mix, faster than real time, and fails on a stuck deck, a silent\n"
      "chain or memory growth.\n"
      "  --tracks N             playlist entries, damaged ones included (120)\n"
      "  --damaged-every N      every Nth entry is a damaged file; 0: none (7)\n"
      "  --shorten-to P         a deck playing alone jumps to position P so the next\n"
      "                         transition comes soon (0.7)\n"
      "  --full-tracks          no jump: every track plays from its start\n"
      "  --speed X              pace the clock at X times real time; 0: as fast as\n"
      "                         possible (0)\n"
      "  --long-mix | --short-mix   the mix length (short, as the browser starts)\n"
      "  --no-auto-bpm          leave the tempo of the incoming deck alone\n"
      "  --threaded             run the engine on its own thread, as the mixer does,\n"
      "                         at most a few simulated milliseconds ahead of the\n"
      "                         window's side\n"
      "  --background-analysis  measure the tempo of the track folder's files on the\n"
      "                         mixer's background analysis thread while the decks\n"
      "                         play (best with --threaded)\n"
      "  --heard-seconds N      a track counts as played once heard N s (2)\n"
      "  --stuck-seconds N      fail when a playing deck stands still N s (5)\n"
      "  --idle-seconds N       fail when nothing plays N s with entries left (10)\n"
      "  --warmup-loads N       tracks loaded before the memory baseline (10)\n"
      "  --rss-allowance-mib M  fail when memory grows more after warm-up (8)\n"
      "  --fixtures DIR         the MP3 fixtures folder\n"
      "  --scratch DIR          where to make the playlist (a new temporary folder)\n"
      "  --keep                 keep the scratch folder\n"
      "  --verbose              print every load, mix and end as it happens\n");
}

}  // namespace mixotron::soak
