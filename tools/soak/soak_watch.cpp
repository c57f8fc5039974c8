/*
 * Keeps the account of a soak run and decides whether it failed. The window's side reports load
 * requests, deck notices, mixes and track ends as they happen. It also calls observe once per
 * simulated millisecond to time hearing, stalls, silence and idleness and to sample memory; all of
 * this shares the per-deck records and figures without a lock. The engine's side touches only the
 * underrun atomics in checkDevice and the slowest-step fields under slowLock_, which the window's
 * side later names with the deck's current track. finish folds everything into the figures and
 * adds the failures that can only be judged at the end.
 */
#include "tools/soak/soak_watch.h"

#include "mixer/deck/deck.h"
#include "mixer/output/virtual_clock_output.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace mixotron::soak {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// A deck never has more than this written ahead of its device (2.9 s of decoded
// audio stretched by the lowest pitch is about 143400 frames): a larger distance
// from the play cursor to the write index means the cursor has passed the audio.
constexpr int kMostEverAhead = SoundOutput::kRingFrames - 50000;

// Simulated time as minutes, seconds and milliseconds.
std::string clockText(long long ms) {
  char text[32];
  // 125034 ms reads 2:05.034; minutes are not wrapped into hours.
  std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", ms / 60000, ms / 1000 % 60, ms % 1000);
  return text;
}

// Gaps at least this long are told in a verbose run.
constexpr long long kLongGapMs = 1000;

std::string seconds(long long ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000.0);
  return text;
}

}  // namespace

// Takes the number after the field name on the first matching line, e.g. "VmRSS:   51200 kB" gives
// 51200; a missing file or field gives -1.
long residentKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) return std::strtol(line.c_str() + length, nullptr, 10);
  }
  return -1;
}

SoakWatch::SoakWatch(const SoakOptions& options, const std::vector<SoakEntry>& entries)
    : options_(options), entries_(entries) {
  // A duplicate path would map to its last index; each entry also counts toward the figures of its
  // kind.
  for (size_t i = 0; i < entries.size(); ++i) {
    entryByPath_[entries[i].path] = static_cast<int>(i);
    ++figures_.byKind[static_cast<size_t>(entries[i].kind)].entries;
  }
}

int SoakWatch::entryOf(const std::string& path) const {
  auto found = entryByPath_.find(path);
  // Paths not in the playlist map to -1, which kindOf and describe treat as unknown.
  return found == entryByPath_.end() ? -1 : found->second;
}

KindFigures* SoakWatch::kindOf(int entry) {
  // Null for an unknown entry, so callers simply skip the per-kind counter.
  if (entry < 0) return nullptr;
  return &figures_.byKind[static_cast<size_t>(entries_[static_cast<size_t>(entry)].kind)];
}

std::string SoakWatch::describe(int entry) const {
  if (entry < 0) return "(unknown entry)";
  const SoakEntry& e = entries_[static_cast<size_t>(entry)];
  // Shown 1-based to match the number in the entry's file name, e.g. "entry 17 (good MP3,
  // beat_120bpm.mp3)".
  std::string text = "entry " + std::to_string(entry + 1) + " (" + std::string(kindName(e.kind));
  if (!e.source.empty()) text += ", " + e.source;
  return text + ")";
}

std::string SoakWatch::describeDecks(Deck* const decks[2], const int levels[2]) const {
  std::string text;
  for (int d = 0; d < 2; ++d) {
    const Deck& deck = *decks[d];
    char state[160];
    std::snprintf(state, sizeof state,
                  "\n    deck %d: playing %d, position %.4f, duration %d s, level %d, load pending %d, ",
                  d, deck.playing.load(kRelaxed), static_cast<double>(deck.position.load(kRelaxed)),
                  deck.duration.load(kRelaxed), levels[d], deck.loadPending() ? 1 : 0);
    text += state + describe(decks_[d].current) + (decks_[d].refused ? ", refused" : "");
  }
  return text;
}

void SoakWatch::log(long long nowMs, const std::string& what) const {
  if (options_.verbose) std::printf("  %10s  %s\n", clockText(nowMs).c_str(), what.c_str());
}

void SoakWatch::loadRequested(int deck, const std::string& path) {
  ++figures_.loadsRequested;
  // Only remembered here; the entry becomes the deck's current one when the engine posts
  // NOTICE_NONE for it.
  decks_[deck].requested = entryOf(path);
}

void SoakWatch::noticeSet(int deck, int notice, long long nowMs) {
  DeckRecord& record = decks_[deck];
  if (notice == NOTICE_NONE) {
    // The engine took the newest load asked for: a new track on the deck.
    record = DeckRecord{record.requested, record.requested};
    // The fresh record clears refused, shortened, the heard time and the last position, so each
    // count applies to one track, and the stall timer starts at the load.
    record.lastMoveMs = nowMs;
    ++figures_.loadsTaken;
    ++successfulLoads_;
    if (KindFigures* kind = kindOf(record.current)) ++kind->loadsTaken;
    log(nowMs, "deck " + std::to_string(deck) + " loads " + describe(record.current));
  } else if (notice == NOTICE_OPEN_FAILED) {
    record.refused = true;
    ++figures_.refused;
    // Every load began with NOTICE_NONE, which counted it as successful; a refusal takes that
    // back, so warm-up counts only loads the deck accepted.
    --successfulLoads_;
    if (KindFigures* kind = kindOf(record.current)) ++kind->refused;
    log(nowMs, "deck " + std::to_string(deck) + " refuses " + describe(record.current));
  } else if (notice == NOTICE_MP3_ERROR) {
    ++figures_.mp3Errors;
    if (KindFigures* kind = kindOf(record.current)) ++kind->mp3Errors;
    log(nowMs, "deck " + std::to_string(deck) + " stops decoding (MP3 error) in " +
                   describe(record.current));
  }
}

void SoakWatch::mixStarted(long long nowMs, int incoming) {
  ++figures_.mixesStarted;
  log(nowMs, "mix into deck " + std::to_string(incoming) + " starts");
}

void SoakWatch::mixRestarted(long long nowMs) {
  ++figures_.mixesRestarted;
  log(nowMs, "mix started over");
}

void SoakWatch::mixCompleted(long long nowMs) {
  ++figures_.mixesCompleted;
  log(nowMs, "mix completed");
}

void SoakWatch::mixEndedWithTrack(long long nowMs) {
  ++figures_.mixesEndedWithTrack;
  log(nowMs, "mix ended with its outgoing track, incoming deck at full level");
}

void SoakWatch::mixCutByLoad(long long nowMs) {
  ++figures_.mixesCutByLoad;
  log(nowMs, "mix stopped where it stood by a load");
}

void SoakWatch::trackEnded(long long nowMs, int deck, bool loadedNext) {
  ++figures_.trackEnds;
  if (loadedNext) ++figures_.loadsFromTrackEnd;
  log(nowMs, "deck " + std::to_string(deck) + " reached the end of " +
                 describe(decks_[deck].current) + (loadedNext ? "" : "; nothing left to load"));
}

void SoakWatch::refilledAfterRefusal(long long nowMs, int deck, bool loadedNext) {
  ++figures_.refills;
  log(nowMs, "deck " + std::to_string(deck) + " asks for the next entry after a refusal" +
                 (loadedNext ? "" : "; nothing left to load"));
}

void SoakWatch::shortened(int deck) {
  ++figures_.shortened;
  decks_[deck].shortened = true;
}

void SoakWatch::checkDevice(const Deck& deck, const VirtualClockOutput& output, int frames) {
  if (!deck.playing.load(kRelaxed)) return;
  // Frames written but not yet played; adding the ring size keeps the difference non-negative when
  // the write index has wrapped.
  const int ahead = (output.writeIndex() - output.playCursor() + SoundOutput::kRingFrames) %
                    SoundOutput::kRingFrames;
  // Enough for this block and no more than a deck can write ahead, so the cursor has not overtaken
  // the audio.
  if (ahead >= frames && ahead <= kMostEverAhead) return;
  underrunEvents_.fetch_add(1, kRelaxed);
  // A short ring counts the missing part, e.g. 512 frames wanted with 200 ahead adds 312; a cursor
  // past the audio counts the whole block.
  underrunFrames_.fetch_add(ahead > kMostEverAhead ? frames : frames - ahead, kRelaxed);
}

void SoakWatch::timeStep(int deck, long long nowMs, double wallMs) {
  if (wallMs <= slowestMs_) return;  // only the engine's side writes it
  std::lock_guard<std::mutex> guard(slowLock_);
  slowestMs_ = wallMs;
  slowestDeck_ = deck;
  slowestAtMs_ = nowMs;
  // Left unnamed until the window's side has caught up to this time.
  slowestNamed_ = false;
}

// The window's side has handled the notices of that step by now, so it knows the
// track the deck was loading or playing.
void SoakWatch::attributeSlowStep(long long nowMs) {
  std::lock_guard<std::mutex> guard(slowLock_);
  // Returns while the recorded step lies in the window's future, since its notices may not be
  // handled yet; slowestNamed_ starts true, so nothing is named before the first step.
  if (slowestNamed_ || slowestAtMs_ > nowMs) return;
  slowestNamed_ = true;
  figures_.slowestStepMs = slowestMs_;
  figures_.slowestStepWhat = "deck " + std::to_string(slowestDeck_) + " at " +
                             clockText(slowestAtMs_) + ", " + describe(decks_[slowestDeck_].current);
}

void SoakWatch::watchHearing(int deck, const Deck& d, int level) {
  DeckRecord& record = decks_[deck];
  if (!d.playing.load(kRelaxed) || d.position.load(kRelaxed) == -1.0f || level <= 0) return;
  // observe runs once per simulated millisecond, so this counts milliseconds heard.
  ++record.audibleMs;
  // A track counts once: with heardSeconds 30 it is counted at its 30000th audible millisecond.
  if (record.counted || record.audibleMs < options_.heardSeconds * 1000LL) return;
  record.counted = true;
  ++figures_.tracksHeard;
  if (KindFigures* kind = kindOf(record.current)) ++kind->heard;
}

void SoakWatch::watchStanding(long long nowMs, int deck, const Deck& d) {
  DeckRecord& record = decks_[deck];
  const float position = d.position.load(kRelaxed);
  // A stopped deck or any change in position restarts the stall timer.
  if (!d.playing.load(kRelaxed) || position != record.lastPosition) {
    record.lastPosition = position;
    record.lastMoveMs = nowMs;
    return;
  }
  // Fails only while the deck plays and its position stays exactly unchanged for stuckSeconds.
  if (nowMs - record.lastMoveMs < options_.stuckSeconds * 1000LL) return;
  char why[160];
  std::snprintf(why, sizeof why, "deck %d plays but its position stayed at %.4f for %d s", deck,
                static_cast<double>(position), options_.stuckSeconds);
  fail(nowMs, std::string(why) + " in " + describe(record.current));
}

void SoakWatch::watchSilence(long long nowMs, Deck* const decks[2], const int levels[2],
                             size_t playlistLeft) {
  const bool playing[2] = {decks[0]->playing.load(kRelaxed) != 0,
                           decks[1]->playing.load(kRelaxed) != 0};
  if (!playing[0] && !playing[1]) {
    ++figures_.idleMs;
    if (idleSinceMs_ < 0) idleSinceMs_ = nowMs;
    // The +1 counts the current millisecond: idle from 1000 to 1004 ms is 5 ms.
    figures_.longestIdleMs = std::max(figures_.longestIdleMs, nowMs - idleSinceMs_ + 1);
    // lastPlayingMs_ starts at 0, so a run where nothing ever plays fails once idleSeconds have
    // passed, but only while entries remain.
    if (playlistLeft > 0 && nowMs - lastPlayingMs_ > options_.idleSeconds * 1000LL) {
      fail(nowMs, "no deck has played for " + std::to_string(options_.idleSeconds) + " s while " +
                      std::to_string(playlistLeft) + " playlist entries are left" +
                      describeDecks(decks, levels));
    }
    return;
  }
  lastPlayingMs_ = nowMs;
  if (idleSinceMs_ >= 0 && nowMs - idleSinceMs_ >= kLongGapMs) {
    log(nowMs, "a deck plays again after " + seconds(nowMs - idleSinceMs_) + " with none playing");
  }
  idleSinceMs_ = -1;
  // Playing decks that are all at level 0 count as silence, not idleness.
  const bool heard = (playing[0] && levels[0] > 0) || (playing[1] && levels[1] > 0);
  if (heard) {
    if (silentSinceMs_ >= 0 && nowMs - silentSinceMs_ >= kLongGapMs) {
      log(nowMs, "heard again after " + seconds(nowMs - silentSinceMs_) +
                     " of playing at level 0" + describeDecks(decks, levels));
    }
    silentSinceMs_ = -1;
    return;
  }
  ++figures_.silentPlayingMs;
  if (silentSinceMs_ < 0) silentSinceMs_ = nowMs;
  figures_.longestSilentMs = std::max(figures_.longestSilentMs, nowMs - silentSinceMs_ + 1);
}

void SoakWatch::observe(long long nowMs, Deck* const decks[2], const int levels[2],
                        size_t playlistLeft) {
  for (int d = 0; d < 2; ++d) {
    watchHearing(d, *decks[d], levels[d]);
    watchStanding(nowMs, d, *decks[d]);
  }
  watchSilence(nowMs, decks, levels, playlistLeft);
  // Runs after this millisecond's notices, so a slow step is named with the track its deck holds.
  attributeSlowStep(nowMs);
  // The first time either deck reports a duration other than -1, memory is sampled once as the
  // first-load figure.
  if (figures_.rssFirstLoadKiB < 0 &&
      (decks[0]->duration.load(kRelaxed) != -1 || decks[1]->duration.load(kRelaxed) != -1)) {
    figures_.rssFirstLoadKiB = residentKiB();
  }
  // A second sample is taken once the accepted loads reach warmupLoads; it is the baseline for the
  // growth check in finish.
  if (figures_.rssWarmKiB < 0 && successfulLoads_ >= options_.warmupLoads) {
    figures_.rssWarmKiB = residentKiB();
  }
}

void SoakWatch::fail(long long nowMs, const std::string& why) {
  figures_.failures.push_back(clockText(nowMs) + " " + why);
}

SoakFigures& SoakWatch::finish(long long simulatedMs, double wallSeconds, size_t playlistLeft) {
  figures_.simulatedMs = simulatedMs;
  figures_.wallSeconds = wallSeconds;
  figures_.playlistLeft = playlistLeft;
  // Names a slow step recorded after the last observe.
  attributeSlowStep(simulatedMs);
  figures_.underrunEvents = underrunEvents_.load();
  figures_.underrunFrames = underrunFrames_.load();
  figures_.rssEndKiB = residentKiB();
  figures_.rssPeakKiB = residentKiB("VmHWM:");
  if (figures_.underrunEvents > 0) {
    // Engine and devices share one simulated clock, so a slow machine cannot
    // starve a device: an underrun is the engine's fault.
    fail(simulatedMs, std::to_string(figures_.underrunEvents) +
                          " underruns: a playing deck's device ran out of audio");
  }
  // A run with fewer loads than the warm-up measures growth from the first load instead; with
  // neither sample the check is skipped.
  if (figures_.rssWarmKiB < 0) figures_.rssWarmKiB = figures_.rssFirstLoadKiB;
  // E.g. warm 200000 KiB and end 210240 KiB give 10.0 MiB of growth.
  const double grownMiB = static_cast<double>(figures_.rssEndKiB - figures_.rssWarmKiB) / 1024.0;
  if (figures_.rssWarmKiB >= 0 && grownMiB > options_.rssAllowanceMiB) {
    char why[128];
    std::snprintf(why, sizeof why, "memory grew by %.1f MiB after warm-up (allowed: %.1f MiB)",
                  grownMiB, options_.rssAllowanceMiB);
    fail(simulatedMs, why);
  }
  return figures_;
}

}  // namespace mixotron::soak
