#pragma once

#include "mixer/browser/playlist_and_history.h"
#include "mixer/browser/track_list.h"
#include "mixer/surface/auto_mix.h"
#include "tools/soak/soak_host.h"
#include "tools/soak/soak_options.h"
#include "tools/soak/soak_tracks.h"
#include "tools/soak/soak_watch.h"

#include <array>

namespace mixotron::soak {

// The mixer application's part in the automatic mix, without a window: the two
// decks' levels, the active deck, the 200 ms mix timer and the 40 s history
// timers, the browser's playlist and history, and the window procedure's answers
// to the decks' messages. The run loop gives it the simulated time.
class SoakApp : public MixConsole, public DeckSlots {
 public:
  SoakApp(std::array<Deck*, 2> decks, SoakHost& host, const TrackInfoCache* cache,
          const SoakOptions& options, SoakWatch& watch);

  void setTime(long long nowMs) { nowMs_ = nowMs; }
  void fillPlaylist(const std::vector<SoakEntry>& entries);
  // The "Auto Mix" box is checked: the empty decks take the first entries.
  void checkAutoMix();
  // "Mix Now !" (the browser's view 2).
  void pressMixNow();
  // The window procedure: a posted message or a notice of a deck.
  void handle(const DeckEvent& event);
  // The window's timers that are due by now.
  void runTimers();

  size_t playlistSize() const { return playlist_.size(); }
  bool mixRunning() const { return timerRunning_; }
  const int* levels() const { return levels_.data(); }

  // MixConsole.
  Deck* mixDeckAt(int index) override { return decks_[static_cast<size_t>(index)]; }
  int activeDeckIndex() const override { return active_; }
  void selectDeck(int deck) override;
  void setDeckLevel(int deck, int level) override;
  void showLevels() override {}
  bool matchTempo(int deck) override;
  void alignBeats(int deck) override;
  void fineAlignBeats(int deck) override;
  void startMixTimer() override;
  void stopMixTimer() override;
  bool mixTimerRunning() const override { return timerRunning_; }
  void showMixRunning(bool) override {}
  int& mixTick() override { return tick_; }
  int& mixDeck() override { return incoming_; }
  bool autoMix() const override { return host_.autoMix(); }
  bool autoBpm() const override { return host_.autoBpm(); }
  bool shortMix() const override { return options_.shortMix; }
  bool loadNextFromPlaylist(int deck) override { return lists_.loadNextFromPlaylist(deck); }

  // DeckSlots.
  int activeDeck() const override { return active_; }
  bool deckEmpty(int deck) const override;
  void loadTrack(int deck, const TrackEntry& entry) override;
  const TrackEntry* deckEntry(int deck) const override {
    return deckEntries_[static_cast<size_t>(deck)].get();
  }

 private:
  Deck& deck(int index) { return *decks_[static_cast<size_t>(index)]; }
  void stepMix();

  static constexpr long long kHistoryDelayMs = 40000;
  static constexpr int kCueLevel = 256;

  std::array<Deck*, 2> decks_;
  SoakHost& host_;
  const SoakOptions& options_;
  SoakWatch& watch_;
  TrackList files_;
  TrackList playlist_;
  TrackList history_;
  PlaylistAndHistory lists_;
  long long nowMs_ = 0;
  int active_ = 0;
  std::array<int, 2> levels_{256, 256};
  bool timerRunning_ = false;
  bool mixTimerStarted_ = false;
  long long nextMixStepMs_ = 0;
  int tick_ = 0;
  int incoming_ = 0;
  std::array<TrackEntryPtr, 2> deckEntries_;
  std::array<long long, 2> historyDueMs_{-1, -1};
};

}  // namespace mixotron::soak
