#include "tools/soak/soak_report.h"

#include <cstdio>
#include <string>

namespace mixotron::soak {

namespace {

// An engine step this long eats a good part of what the devices have queued.
constexpr double kSlowStepWarningMs = 1000.0;

double seconds(long long ms) { return static_cast<double>(ms) / 1000.0; }
double mebibytes(long kib) { return static_cast<double>(kib) / 1024.0; }

void printTimes(const SoakFigures& f) {
  const double simulated = seconds(f.simulatedMs);
  std::printf("Time\n");
  std::printf("  simulated           %10.1f s (%.1f min)\n", simulated, simulated / 60.0);
  std::printf("  wall                %10.2f s\n", f.wallSeconds);
  std::printf("  speed-up            %10.1f x real time\n",
              f.wallSeconds > 0 ? simulated / f.wallSeconds : 0.0);
}

void printTracks(const SoakOptions& options, const SoakFigures& f) {
  std::printf("Tracks\n");
  std::printf("  loads asked for     %10d\n", f.loadsRequested);
  std::printf("  loads taken         %10d\n", f.loadsTaken);
  std::printf("  refused (156)       %10d\n", f.refused);
  std::printf("  MP3 errors (153)    %10d\n", f.mp3Errors);
  std::printf("  heard >= %2d s       %10d\n", options.heardSeconds, f.tracksHeard);
  std::printf("  history entries     %10d (on a deck for 40 s)\n", f.historyEntries);
  std::printf("  playlist left       %10zu\n", f.playlistLeft);
  std::printf("  by kind                            entries  taken  refused  153  heard\n");
  for (int k = 0; k < kEntryKindCount; ++k) {
    const KindFigures& kind = f.byKind[static_cast<size_t>(k)];
    if (kind.entries == 0) continue;
    std::printf("    %-32s %7d %6d %8d %4d %6d\n",
                std::string(kindName(static_cast<EntryKind>(k))).c_str(), kind.entries,
                kind.loadsTaken, kind.refused, kind.mp3Errors, kind.heard);
  }
}

void printTransitions(const SoakFigures& f) {
  std::printf("Transitions\n");
  std::printf("  mixes started       %10d\n", f.mixesStarted);
  std::printf("  mixes started over  %10d (a repeated mix point before the deck played)\n",
              f.mixesRestarted);
  std::printf("  mixes completed     %10d\n", f.mixesCompleted);
  std::printf("  mixes ended early   %10d (the outgoing track ended first)\n", f.mixesEndedWithTrack);
  std::printf("  mixes cut by a load %10d\n", f.mixesCutByLoad);
  std::printf("  track ends          %10d (%d gave the deck the next entry)\n", f.trackEnds,
              f.loadsFromTrackEnd);
  std::printf("  refills             %10d (a deck that refused its file asked for the next)\n",
              f.refills);
  std::printf("  jumps ahead         %10d (a deck playing alone sent ahead)\n", f.shortened);
}

void printSound(const SoakFigures& f) {
  std::printf("Sound\n");
  std::printf("  underruns           %10lld (%lld frames short)\n", f.underrunEvents,
              f.underrunFrames);
  std::printf("  slowest engine step %10.1f ms wall (%s)\n", f.slowestStepMs,
              f.slowestStepWhat.c_str());
  std::printf("  nothing playing     %10.1f s (longest %.1f s)\n", seconds(f.idleMs),
              seconds(f.longestIdleMs));
  std::printf("  playing at level 0  %10.1f s (longest %.1f s)\n", seconds(f.silentPlayingMs),
              seconds(f.longestSilentMs));
}

void printAnalysis(const SoakFigures& f) {
  const SoakFigures::Analysis& a = f.analysis;
  if (!a.ran) return;
  std::printf("Background tempo analysis (nice 19, one thread)\n");
  std::printf("  files in the folder %10zu\n", a.files);
  std::printf("  measured            %10zu\n", a.measured);
  std::printf("  no tempo found      %10zu\n", a.noTempo);
  std::printf("  failed              %10zu (damaged or not music)\n", a.failed);
  std::printf("  skipped             %10zu (a deck had measured them)\n", a.skipped);
  std::printf("  not reached         %10zu\n",
              a.files - a.measured - a.noTempo - a.failed - a.skipped);
  std::printf("  stop at the end     %10.1f ms wall\n", a.stopMs);
}

void printMemory(const SoakOptions& options, const SoakFigures& f) {
  std::printf("Memory (VmRSS)\n");
  std::printf("  first track loaded  %10.1f MiB\n", mebibytes(f.rssFirstLoadKiB));
  std::printf("  after %3d loads     %10.1f MiB\n", options.warmupLoads, mebibytes(f.rssWarmKiB));
  std::printf("  end                 %10.1f MiB (growth after warm-up %+.1f MiB, allowed %.1f)\n",
              mebibytes(f.rssEndKiB), mebibytes(f.rssEndKiB - f.rssWarmKiB),
              options.rssAllowanceMiB);
  std::printf("  peak (VmHWM)        %10.1f MiB\n", mebibytes(f.rssPeakKiB));
}

}  // namespace

void printSoakSetup(const SoakOptions& options, size_t damagedEntries, const char* scratch) {
  std::printf("Mixotron soak: %zu playlist entries (%zu damaged), %s mix, Auto BPM %s, %s\n",
              options.tracks, damagedEntries, options.shortMix ? "short" : "long",
              options.autoBpm ? "on" : "off",
              options.threaded ? "engine on its own thread" : "engine and window in turns");
  if (options.shortenTo > 0.0) {
    std::printf("A deck playing alone jumps to %.0f%% of its track, so the next transition "
                "comes soon.\n", options.shortenTo * 100.0);
  } else {
    std::printf("Every track plays from where the deck starts it.\n");
  }
  if (options.backgroundAnalysis) {
    std::printf("The background tempo analysis measures the track folder meanwhile.\n");
  }
  if (options.speed > 0.0) {
    std::printf("Clock paced at %.1f x real time.\n", options.speed);
  } else {
    std::printf("Clock runs as fast as the processor allows.\n");
  }
  std::printf("Scratch folder: %s\n\n", scratch);
  std::fflush(stdout);
}

void printSoakReport(const SoakOptions& options, const SoakFigures& figures) {
  std::printf("\n");
  printTimes(figures);
  printTracks(options, figures);
  printTransitions(figures);
  printSound(figures);
  printAnalysis(figures);
  printMemory(options, figures);
  if (figures.longestSilentMs >= options.idleSeconds * 1000LL) {
    std::printf("\nWARNING: for up to %.1f s the decks played with every playing deck at level 0:\n"
                "  a listener heard nothing (a mix stopped by a load leaves the incoming deck at\n"
                "  the level it had reached; --verbose shows where).\n",
                seconds(figures.longestSilentMs));
  }
  if (figures.slowestStepMs >= kSlowStepWarningMs) {
    std::printf("\nWARNING: one engine step took %.0f ms of wall time (%s).\n"
                "  The simulated clock waits for it; a real device would not, and the other\n"
                "  deck has at most 2.9 s of audio queued.\n",
                figures.slowestStepMs, figures.slowestStepWhat.c_str());
  }
  if (figures.failures.empty()) {
    std::printf("\nRESULT: PASS\n");
    return;
  }
  std::printf("\nRESULT: FAIL\n");
  for (const std::string& failure : figures.failures) std::printf("  %s\n", failure.c_str());
}

}  // namespace mixotron::soak
