#pragma once

#include "mixer/app/mixer_app.h"

namespace mixotron {

// The application as the command layer sees it: its decks, the deck panel's
// drawing, the browser, the views, the automatic mix and the recorder.
// User-interface thread only.
class MixerApp::CommandHost : public MixerCommandHost {
 public:
  explicit CommandHost(MixerApp& app) : app_(app) {}

  Deck* deckAt(int index) const override { return app_.deck(index); }
  int activeDeckIndex() const override;
  void selectDeck(int deck) override { app_.selectDeck(deck); }
  void showPitch(int deck, int pitch) override { app_.drawPitch(deck, pitch); }
  std::array<int, 2>& deckLevels() override { return app_.deckLevel; }
  void showLevels() override { app_.drawVolumePad(); }
  int& cueLevel() override { return app_.cueLevel; }
  int currentView() const override { return app_.view; }
  void switchView(int view) override { app_.switchView(view); }
  bool loadSelectedEntry(int deck) override { return app_.loadSelectedEntry(deck); }
  void moveBrowserSelection(int lines) override { app_.moveBrowserSelection(lines); }
  void deleteBrowserSelection() override;
  void mixNow() override { app_.mixNow(); }
  void stopMix() override { app_.stopMix(); }
  bool mixRunning() const override { return app_.mixTimerActive != 0; }
  void toggleRecording() override { app_.toggleRecording(); }
  bool recording() const override;
  void openControllerLearn() override {
    if (app_.openControllerLearn) app_.openControllerLearn();
  }

 private:
  MixerApp& app_;
};

}  // namespace mixotron
