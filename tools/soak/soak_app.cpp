#include "tools/soak/soak_app.h"

#include "mixer/deck/deck.h"
#include "mixer/surface/beat_sync.h"

namespace mixotron::soak {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

std::string_view fileNameOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

SoakApp::SoakApp(std::array<Deck*, 2> decks, SoakHost& host, const TrackInfoCache* cache,
                 const SoakOptions& options, SoakWatch& watch)
    : decks_(decks),
      host_(host),
      options_(options),
      watch_(watch),
      lists_(files_, playlist_, history_, cache, *this, host.autoMixOn) {}

void SoakApp::fillPlaylist(const std::vector<SoakEntry>& entries) {
  for (const SoakEntry& soakEntry : entries) {
    auto entry = std::make_unique<TrackEntry>();
    entry->path = soakEntry.path;
    TrackName name = parseTrackName(fileNameOf(soakEntry.path));
    entry->title = std::move(name.title);
    entry->artist = std::move(name.artist);
    lists_.insertPlaylistEntry(-1, std::move(entry));
  }
}

void SoakApp::checkAutoMix() { lists_.toggleAutoMix(true); }

void SoakApp::pressMixNow() {
  mixTimerStarted_ = false;
  mixNow(*this);
  if (mixTimerStarted_) watch_.mixStarted(nowMs_, incoming_);
}

void SoakApp::handle(const DeckEvent& event) {
  if (event.type == DeckEvent::Type::Notice) {
    watch_.noticeSet(event.deck, event.code, nowMs_);
  } else if (event.code == MSG_MIX_POINT) {
    const bool running = timerRunning_;
    mixTimerStarted_ = false;
    startMix(*this, event.deck);
    // Mix points keep coming until the incoming deck plays: one that comes while
    // it still waits behind another request starts the mix over.
    if (mixTimerStarted_) running ? watch_.mixRestarted(nowMs_) : watch_.mixStarted(nowMs_, event.deck);
  } else if (event.code == MSG_TRACK_END) {
    const bool refused = watch_.refusedLast(event.deck);
    // As the window does: a mix whose outgoing track ended ends with it.
    const bool mixing = timerRunning_;
    trackEndedDuringMix(*this, event.deck);
    if (mixing && !timerRunning_) watch_.mixEndedWithTrack(nowMs_);
    const bool loaded = lists_.loadNextFromPlaylist(event.deck);
    if (refused) {
      watch_.refilledAfterRefusal(nowMs_, event.deck, loaded);
    } else {
      watch_.trackEnded(nowMs_, event.deck, loaded);
    }
  }
}

void SoakApp::runTimers() {
  if (timerRunning_ && nowMs_ >= nextMixStepMs_) {
    nextMixStepMs_ += kMixStepMs;
    stepMix();
  }
  for (int d = 0; d < 2; ++d) {
    long long& due = historyDueMs_[static_cast<size_t>(d)];
    if (due < 0 || nowMs_ < due) continue;
    due = -1;
    lists_.addToHistory(d);
    watch_.historyAdded();
  }
}

void SoakApp::stepMix() {
  mixStep(*this);
  if (!timerRunning_) watch_.mixCompleted(nowMs_);
}

void SoakApp::selectDeck(int deck) {
  active_ = deck;
  this->deck(1 - deck).setCueVolume(0);
  this->deck(deck).setCueVolume(kCueLevel);
}

void SoakApp::setDeckLevel(int deck, int level) {
  levels_[static_cast<size_t>(deck)] = level;
  this->deck(deck).setVolume(level);
}

bool SoakApp::matchTempo(int deck) { return mixotron::matchTempo(this->deck(deck), this->deck(1 - deck)); }

void SoakApp::alignBeats(int deck) { mixotron::alignBeats(this->deck(deck), this->deck(1 - deck)); }

void SoakApp::fineAlignBeats(int deck) {
  mixotron::fineAlignBeats(this->deck(deck), this->deck(1 - deck));
}

void SoakApp::startMixTimer() {
  timerRunning_ = true;
  nextMixStepMs_ = nowMs_ + kMixStepMs;
  mixTimerStarted_ = true;
}

void SoakApp::stopMixTimer() { timerRunning_ = false; }

bool SoakApp::deckEmpty(int deck) const {
  return decks_[static_cast<size_t>(deck)]->position.load(kRelaxed) == -1.0f;
}

// As the mixer's own: a load stops a running mix where it stands, restarts the
// deck's history timer and makes the deck the active one.
void SoakApp::loadTrack(int deck, const TrackEntry& entry) {
  if (timerRunning_) {
    timerRunning_ = false;
    watch_.mixCutByLoad(nowMs_);
  }
  watch_.loadRequested(deck, entry.path);
  this->deck(deck).requestLoad(entry.path);
  deckEntries_[static_cast<size_t>(deck)] = cloneTrackEntry(entry);
  historyDueMs_[static_cast<size_t>(deck)] = nowMs_ + kHistoryDelayMs;
  selectDeck(deck);
}

}  // namespace mixotron::soak
