#pragma once

#include "mixer/surface/auto_mix.h"
#include "mixer/surface/beat_sync.h"
#include "tests/deck/deck_rig.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

namespace mixotron::testing {

// The automatic mix's view of the application, over two decks on a virtual clock.
// The Auto Mix and Auto BPM options are the rig host's, so the decks and the mix
// see the same ones. It records what the mix asks for, step by step.
class RigMixConsole : public MixConsole {
 public:
  explicit RigMixConsole(DeckRig& rig) : rig_(rig) {}

  Deck* mixDeckAt(int index) override { return &rig_.deck(index); }
  int activeDeckIndex() const override { return active; }
  void selectDeck(int deck) override {
    active = deck;
    selections.emplace_back(tick_, deck);
  }
  void setDeckLevel(int deck, int level) override {
    levels[deck] = level;
    rig_.deck(deck).setVolume(level);
  }
  void showLevels() override { ++levelRedraws; }
  bool matchTempo(int deck) override {
    ++tempoMatches;
    return mixotron::matchTempo(rig_.deck(deck), rig_.deck(1 - deck));
  }
  void alignBeats(int deck) override {
    alignments.emplace_back(tick_, deck);
    if (aligning) mixotron::alignBeats(rig_.deck(deck), rig_.deck(1 - deck));
  }
  void fineAlignBeats(int deck) override {
    fineAlignments.emplace_back(tick_, deck);
    if (aligning) mixotron::fineAlignBeats(rig_.deck(deck), rig_.deck(1 - deck));
  }

  void startMixTimer() override { timerRunning = true; }
  void stopMixTimer() override { timerRunning = false; }
  bool mixTimerRunning() const override { return timerRunning; }
  void showMixRunning(bool running) override { mixShownRunning = running; }
  int& mixTick() override { return tick_; }
  int& mixDeck() override { return incoming_; }

  bool autoMix() const override { return rig_.host.autoMixOn.load(); }
  bool autoBpm() const override { return rig_.host.autoBpmOn.load(); }
  bool shortMix() const override { return shortMixOn; }
  bool loadNextFromPlaylist(int deck) override {
    playlistLoads.push_back(deck);
    if (playlist.empty()) return false;
    rig_.deck(deck).requestLoad(playlist.front().string());
    playlist.pop_front();
    return true;
  }

  // Drives a started mix like the application's 200 ms timer: the decks run for
  // 200 ms, then one step. `afterStep` sees the state after each step. Returns
  // the number of steps until the timer stopped (at most `maxSteps`).
  int runMix(const std::function<void()>& afterStep = {}, int maxSteps = 100) {
    int steps = 0;
    while (timerRunning && steps < maxSteps) {
      rig_.run(kMixStepMs);
      mixStep(*this);
      ++steps;
      if (afterStep) afterStep();
    }
    return steps;
  }

  int active = 0;
  int levels[2] = {256, 256};
  bool shortMixOn = false;
  // Off: the mix asks for alignments but the decks are left as they are, to see
  // what the beats do without them.
  bool aligning = true;
  bool timerRunning = false;
  bool mixShownRunning = false;
  int levelRedraws = 0;
  int tempoMatches = 0;
  std::deque<std::filesystem::path> playlist;
  std::vector<int> playlistLoads;
  // (step, deck) of each call.
  std::vector<std::pair<int, int>> selections;
  std::vector<std::pair<int, int>> alignments;
  std::vector<std::pair<int, int>> fineAlignments;

  int tick() const { return tick_; }
  int incoming() const { return incoming_; }

 private:
  DeckRig& rig_;
  int tick_ = 0;
  int incoming_ = 0;
};

}  // namespace mixotron::testing
