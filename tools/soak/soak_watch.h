#pragma once

#include "tools/soak/soak_options.h"
#include "tools/soak/soak_tracks.h"

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace mixotron {
class Deck;
class VirtualClockOutput;
}  // namespace mixotron

namespace mixotron::soak {

struct KindFigures {
  int entries = 0;
  int loadsTaken = 0;  // the engine started loading it
  int refused = 0;     // notice 156
  int mp3Errors = 0;   // notice 153
  int heard = 0;       // heard for at least the heard time
};

struct SoakFigures {
  long long simulatedMs = 0;
  double wallSeconds = 0.0;
  int loadsRequested = 0;
  int loadsTaken = 0;
  int refused = 0;
  int mp3Errors = 0;
  int tracksHeard = 0;
  int mixesStarted = 0;
  int mixesRestarted = 0;    // started over by a later mix point
  int mixesCompleted = 0;    // reached their last step
  int mixesEndedWithTrack = 0;  // the outgoing track ended first: ended at full level
  int mixesCutByLoad = 0;    // a load onto a deck stopped them where they stood
  int trackEnds = 0;         // MSG_TRACK_END handled
  int loadsFromTrackEnd = 0; // of which gave the deck the next entry
  int refills = 0;           // a deck that refused its file asked for the next entry
  int shortened = 0;         // jumps ahead of a deck playing alone
  int historyEntries = 0;
  long long silentPlayingMs = 0;   // decks played, every one of them at level 0
  long long longestSilentMs = 0;
  long long idleMs = 0;            // no deck played
  long long longestIdleMs = 0;
  // The longest wall time one engine step of a deck took, and what it did then:
  // the device of the other deck waits that long for its next block.
  double slowestStepMs = 0.0;
  std::string slowestStepWhat;
  long long underrunEvents = 0;
  long long underrunFrames = 0;
  size_t playlistLeft = 0;
  long rssFirstLoadKiB = -1;
  long rssWarmKiB = -1;
  long rssEndKiB = -1;
  long rssPeakKiB = -1;
  // The background tempo analysis over the track folder (--background-analysis).
  struct Analysis {
    bool ran = false;
    size_t files = 0;
    size_t measured = 0;
    size_t noTempo = 0;
    size_t failed = 0;
    size_t skipped = 0;    // the decks had measured them first
    double stopMs = 0.0;   // wall time stop() took, a track perhaps in hand
  } analysis;
  std::array<KindFigures, kEntryKindCount> byKind{};
  std::vector<std::string> failures;
};

// VmRSS or VmHWM of this process in KiB; -1 when /proc cannot tell.
long residentKiB(const char* field = "VmRSS:");

// Watches the run: counts what happens, tells what each deck holds, and decides
// whether the run failed. The device checks run on the engine's side; everything
// else on the window's side.
class SoakWatch {
 public:
  SoakWatch(const SoakOptions& options, const std::vector<SoakEntry>& entries);

  // The window's side asked a deck to load `path`.
  void loadRequested(int deck, const std::string& path);
  // A notice came from a deck: NOTICE_NONE starts every load the engine takes.
  void noticeSet(int deck, int notice, long long nowMs);
  void mixStarted(long long nowMs, int incoming);
  void mixRestarted(long long nowMs);
  void mixCompleted(long long nowMs);
  void mixEndedWithTrack(long long nowMs);
  void mixCutByLoad(long long nowMs);
  void trackEnded(long long nowMs, int deck, bool loadedNext);
  // Whether the deck refused the last file it took.
  bool refusedLast(int deck) const { return decks_[deck].refused; }
  void refilledAfterRefusal(long long nowMs, int deck, bool loadedNext);
  void shortened(int deck);
  void historyAdded() { ++figures_.historyEntries; }
  // Whether the deck has already been sent ahead during its current track.
  bool wasShortened(int deck) const { return decks_[deck].shortened; }

  // Engine side, before the device of `deck` plays `frames` frames.
  void checkDevice(const Deck& deck, const VirtualClockOutput& output, int frames);
  // Engine side: one engine step of `deck` at simulated time `nowMs` took `wallMs`.
  void timeStep(int deck, long long nowMs, double wallMs);
  // Window side, once every simulated millisecond.
  void observe(long long nowMs, Deck* const decks[2], const int levels[2], size_t playlistLeft);

  bool failed() const { return !figures_.failures.empty(); }
  void fail(long long nowMs, const std::string& why);
  // Ends the run: the last figures, the memory at the end.
  SoakFigures& finish(long long simulatedMs, double wallSeconds, size_t playlistLeft);
  const SoakFigures& figures() const { return figures_; }

 private:
  // What one deck holds and how it went.
  struct DeckRecord {
    int requested = -1;  // entry of the last load asked for
    int current = -1;    // entry the engine took last
    bool refused = false;
    long long audibleMs = 0;
    bool counted = false;
    bool shortened = false;
    float lastPosition = -2.0f;
    long long lastMoveMs = 0;
  };

  int entryOf(const std::string& path) const;
  KindFigures* kindOf(int entry);
  std::string describe(int entry) const;
  std::string describeDecks(Deck* const decks[2], const int levels[2]) const;
  void watchHearing(int deck, const Deck& d, int level);
  void watchStanding(long long nowMs, int deck, const Deck& d);
  void attributeSlowStep(long long nowMs);
  void watchSilence(long long nowMs, Deck* const decks[2], const int levels[2], size_t playlistLeft);
  void log(long long nowMs, const std::string& what) const;

  const SoakOptions& options_;
  const std::vector<SoakEntry>& entries_;
  std::unordered_map<std::string, int> entryByPath_;
  SoakFigures figures_;
  std::array<DeckRecord, 2> decks_{};
  long long lastPlayingMs_ = 0;
  long long silentSinceMs_ = -1;
  long long idleSinceMs_ = -1;
  int successfulLoads_ = 0;
  // Written by the engine's side.
  std::atomic<long long> underrunEvents_{0};
  std::atomic<long long> underrunFrames_{0};
  // The slowest step so far; the window's side names the track once it knows it.
  std::mutex slowLock_;
  double slowestMs_ = 0.0;
  int slowestDeck_ = 0;
  long long slowestAtMs_ = 0;
  bool slowestNamed_ = true;
};

}  // namespace mixotron::soak
