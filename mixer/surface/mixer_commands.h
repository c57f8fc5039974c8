#pragma once

#include "mixer/surface/mixer_action.h"

#include <array>

namespace mixotron {

class Deck;

// What the command layer needs of the application: its decks, the deck panel's
// drawing, the browser, the views, the automatic mix and the recorder. The
// application supplies it; the tests supply a fake.
//
// Threads: user-interface thread only, like the commands.
class MixerCommandHost {
 public:
  virtual ~MixerCommandHost() = default;

  // Deck 0 or 1; null when it does not exist (yet).
  virtual Deck* deckAt(int index) const = 0;
  virtual int activeDeckIndex() const = 0;
  // The deck becomes the active one: headphones and panel follow.
  virtual void selectDeck(int deck) = 0;
  // The pitch marker of a deck shows `pitch`.
  virtual void showPitch(int deck, int pitch) = 0;
  // The two decks' levels (0..256), as the pad shows them.
  virtual std::array<int, 2>& deckLevels() = 0;
  // The pad shows the levels again.
  virtual void showLevels() = 0;
  // The headphone level (0..256) the active deck is given when selected.
  virtual int& cueLevel() = 0;

  virtual int currentView() const = 0;
  virtual void switchView(int view) = 0;

  // The browser's selected entry onto the deck, after the question the drop asks
  // for an audible playing deck; false when nothing was loaded.
  virtual bool loadSelectedEntry(int deck) = 0;
  // The selection of the list the view shows moves by `lines` (+ = down).
  virtual void moveBrowserSelection(int lines) = 0;
  virtual void deleteBrowserSelection() = 0;

  virtual void mixNow() = 0;
  // A running automatic mix stops where it stands; the levels stay.
  virtual void stopMix() = 0;
  virtual bool mixRunning() const = 0;

  // Recording of the set on or off; the host reports what fails.
  virtual void toggleRecording() = 0;
  virtual bool recording() const = 0;

  // The window where a controller's control is taught an action.
  virtual void openControllerLearn() = 0;
};

// The one entry point of every DJ action, whatever input asks for it: the pointer,
// the keyboard, the mixing table and MIDI controllers all end here, so they act
// exactly alike. Free of any window system.
//
// `deck` arguments are 0 or 1; -1 (where an action allows it) is the active deck.
// Commands on a deck that does not exist do nothing.
//
// Threads: user-interface thread only; the decks are reached through their
// request words, like every other command of that thread.
class MixerCommands {
 public:
  static constexpr int kLowestPitch = 3686;
  static constexpr int kHighestPitch = 4506;
  static constexpr int kNormalPitch = 4096;
  static constexpr int kPitchStep = 8;          // about 0.2 %
  static constexpr int kPitchLargeStep = 102;   // about 2.5 %
  static constexpr int kPitchBend = 164;        // about 4 %, while a bend is held
  static constexpr int kNudgeFramesAtUnit = 256;
  static constexpr int kScratchFramesPerStep = 72;
  static constexpr int kFullLevel = 256;
  static constexpr int kViewCount = 6;

  explicit MixerCommands(MixerCommandHost& host) : host_(host) {}
  MixerCommands(const MixerCommands&) = delete;
  MixerCommands& operator=(const MixerCommands&) = delete;

  // The generic dispatch for mapped controls; the value convention is in
  // mixer_action.h.
  void perform(MixerAction action, int deck, float value);
  // Whether an action's light is on: a deck playing, a cue point set, a sync
  // done, key lock on, a recording running, the active deck, a mix running.
  bool isLit(MixerAction action, int deck) const;

  // ---- transport ----
  void play(int deck);
  void playPause(int deck);
  void pause(int deck);
  void cue(int deck);
  void setCue(int deck);
  void playFromCue(int deck);
  void seek(int deck, float fraction);
  void tempoLock(int deck);

  // ---- tempo and beats ----
  // One beat each way, landing on the other deck's beat.
  void jumpBeat(int deck, bool forward = true);
  // Tempo match, then beat align when it succeeded; false when either tempo is
  // unknown (nothing changed then).
  bool sync(int deck);
  bool matchTempo(int deck);
  void alignBeats(int deck);
  void fineAlignBeats(int deck);
  // The pitch, limited to 3686..4506; nothing when it is the deck's already.
  void setPitch(int deck, int pitch);
  void stepPitch(int deck, int units);
  // Jumps `steps` sixteenths of the pitch in frames (+ = forward).
  void nudge(int deck, int steps);
  // A temporary bend (+1 faster, -1 slower) begins or ends; at its end the pitch
  // goes back to what it was before.
  void bendPitch(int deck, int direction, bool held);

  // ---- scratch ----
  void beginScratch(int deck);
  void endScratch();
  int scratchingDeck() const { return scratchDeck_; }
  // Jumps `steps` times 72 frames at normal speed, scaled by the deck's pitch.
  void scratch(int deck, int steps);

  // ---- levels ----
  // Both levels at once (the pad, the mixing table): a running automatic mix
  // stops; unchanged levels change nothing more. True when they changed (the pad
  // then shows them).
  bool setLevels(int level0, int level1);
  void setLevel(int deck, int level);
  void setCueLevel(int level);
  // A cross-fader along the pad's upper edges: 0 = deck 0 alone, 0.5 = both
  // full, 1 = deck 1 alone.
  void padPosition(float fraction);

  // ---- decks, views, browser, mix, recording ----
  void selectDeck(int deck);
  void switchDeck();
  void mixNow();
  void stopMix();
  void load(int deck);
  void browse(int lines);
  void deleteSelection();
  void switchView(int view);
  void toggleKeyLock(int deck);
  void toggleRecording();
  void openControllerLearn();

 private:
  int resolve(int deck) const;
  Deck* deckOrNull(int deck) const;
  void buttonAction(MixerAction action, int deck, bool pressed);
  void controlAction(MixerAction action, int deck, float value);
  void forgetSync(int deck);

  MixerCommandHost& host_;
  // The deck the scratch touch holds; -1 for none.
  int scratchDeck_ = -1;
  // The pitch a held bend goes back to, 0 when no bend is held; and its direction.
  std::array<int, 2> bendReturnPitch_{0, 0};
  std::array<int, 2> bendDirection_{0, 0};
  // A sync succeeded and the deck's pitch has not been moved by hand since; its
  // light also needs the two tempos still to agree.
  std::array<bool, 2> synced_{false, false};
};

}  // namespace mixotron
