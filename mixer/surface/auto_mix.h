#pragma once

namespace mixotron {

class Deck;

// What the automatic mix works with: the two decks and their levels, the mix
// timer, the browser's options and the playlist. The application supplies it; the
// tests supply decks on a virtual clock.
class MixConsole {
 public:
  virtual ~MixConsole() = default;

  virtual Deck* mixDeckAt(int index) = 0;
  virtual int activeDeckIndex() const = 0;
  virtual void selectDeck(int deck) = 0;
  // Sets a deck's level (0..256) and tells its deck.
  virtual void setDeckLevel(int deck, int level) = 0;
  // The levels changed: the pad stops any drag and shows them.
  virtual void showLevels() = 0;
  virtual bool matchTempo(int deck) = 0;
  virtual void alignBeats(int deck) = 0;
  virtual void fineAlignBeats(int deck) = 0;

  // The 200 ms mix timer, and whether it runs.
  virtual void startMixTimer() = 0;
  virtual void stopMixTimer() = 0;
  virtual bool mixTimerRunning() const = 0;
  // "Mix Now !" shows pushed while a mix runs.
  virtual void showMixRunning(bool running) = 0;
  // Steps done and the incoming deck of the running mix.
  virtual int& mixTick() = 0;
  virtual int& mixDeck() = 0;

  virtual bool autoMix() const = 0;
  virtual bool autoBpm() const = 0;
  virtual bool shortMix() const = 0;
  // The next playlist entry onto the deck; false when it gave nothing.
  virtual bool loadNextFromPlaylist(int deck) = 0;
};

// One step every 200 ms: the incoming deck is faded in over steps 1..16 (3.2 s),
// the outgoing deck becomes the active one at step 16, both stay full up to step
// 48 in a long mix (a short mix jumps from 17 to 48), and the outgoing deck is
// faded out over steps 48..64. Beats are aligned at step 1 and corrected finely
// at every step after.
inline constexpr int kMixStepMs = 200;
inline constexpr int kMixFadeInEnd = 16;
inline constexpr int kMixFadeOutStart = 48;
inline constexpr int kMixEnd = 64;

// Starts a mix into deck `incoming` when the other deck plays and `incoming` holds
// a track but is not playing; otherwise nothing (repeated mix points start one mix).
void startMix(MixConsole& console, int incoming);
// One step of the running mix (the mix timer).
void mixStep(MixConsole& console);
// "Mix Now !": stops a running mix where it is, or starts a mix or plays a deck by
// the state of the two decks.
void mixNow(MixConsole& console);
// The track of `deck` ended. When Auto Mix is on and it is the deck a running mix
// takes out (a track shorter than the mix, or one whose music stops early), the mix
// ends at once with the incoming deck at full level: the playlist then reloads the
// ended deck, which would otherwise stop the mix with the incoming deck still
// faint or silent.
void trackEndedDuringMix(MixConsole& console, int deck);

}  // namespace mixotron
