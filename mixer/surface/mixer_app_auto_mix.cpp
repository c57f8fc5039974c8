// MixerApp: the automatic mix on the application's decks, levels, timer and
// browser.
#include "mixer/app/mixer_app.h"

#include "mixer/app/main_window.h"
#include "mixer/app/window_messages.h"
#include "mixer/browser/browser.h"
#include "mixer/deck/deck.h"
#include "mixer/surface/auto_mix.h"

#include <QPushButton>

namespace mixotron {

namespace {

// The automatic mix's view of the application.
class AppMixConsole : public MixConsole {
 public:
  explicit AppMixConsole(MixerApp& app) : app_(app) {}

  Deck* mixDeckAt(int index) override { return app_.deck(index); }
  int activeDeckIndex() const override { return app_.activeDeck.load(std::memory_order_relaxed); }
  void selectDeck(int deck) override { app_.selectDeck(deck); }
  void setDeckLevel(int deck, int level) override {
    app_.deckLevel[static_cast<size_t>(deck)] = level;
    if (Deck* d = app_.deck(deck)) d->setVolume(level);
  }
  void showLevels() override {
    app_.padDragging = false;
    app_.drawVolumePad();
  }
  bool matchTempo(int deck) override { return app_.matchTempo(deck); }
  void alignBeats(int deck) override { app_.alignBeats(deck); }
  void fineAlignBeats(int deck) override { app_.fineAlignBeats(deck); }
  void startMixTimer() override {
    if (app_.mainWindow) app_.timers.start(TIMER_MIX, kMixStepMs, app_.mainWindow);
    app_.mixTimerActive = TIMER_MIX;
  }
  void stopMixTimer() override { app_.stopMix(); }
  bool mixTimerRunning() const override { return app_.mixTimerActive != 0; }
  void showMixRunning(bool running) override {
    if (app_.browser && app_.browser->mixNowButton) app_.browser->mixNowButton->setDown(running);
  }
  int& mixTick() override { return app_.mixTick; }
  int& mixDeck() override { return app_.mixDeck; }
  bool autoMix() const override { return Browser::autoMix.load(std::memory_order_relaxed); }
  bool autoBpm() const override { return Browser::autoBpm.load(std::memory_order_relaxed); }
  bool shortMix() const override { return !app_.browser || app_.browser->shortMix; }
  bool loadNextFromPlaylist(int deck) override {
    return app_.browser && app_.browser->loadNextFromPlaylist(deck);
  }

 private:
  MixerApp& app_;
};

}  // namespace

void MixerApp::startMix(int deckIndex) {
  AppMixConsole console(*this);
  mixotron::startMix(console, deckIndex);
}

void MixerApp::mixStep() {
  if (!mixTimerActive) return;
  AppMixConsole console(*this);
  mixotron::mixStep(console);
}

void MixerApp::mixNow() {
  AppMixConsole console(*this);
  mixotron::mixNow(console);
}

// A deck that holds a track again (cued back, or loaded and opened since) ended
// before this message was handled: its end is over, and pulling an entry now would
// replace that track. A load still opening is not asked about: a failed one is
// reported while the deck still counts as loading.
bool MixerApp::mayRefillAfterEnd(int deckIndex) const {
  if (deckIndex < 0 || deckIndex > 1) return false;
  const Deck* d = deck(deckIndex);
  if (d && d->position.load(std::memory_order_relaxed) != -1.0f) return false;
  const int notice = deckNotice[static_cast<size_t>(deckIndex)].load(std::memory_order_relaxed);
  return playlistFeed_.mayRefill(deckIndex, notice);
}

void MixerApp::trackEnded(int deckIndex) {
  AppMixConsole console(*this);
  trackEndedDuringMix(console, deckIndex);
}

}  // namespace mixotron
