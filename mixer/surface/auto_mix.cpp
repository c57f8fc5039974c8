#include "mixer/surface/auto_mix.h"

#include "mixer/deck/deck.h"

namespace mixotron {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

bool playing(const Deck* deck) { return deck && deck->playing.load(kRelaxed) != 0; }
bool empty(const Deck* deck) { return !deck || deck->position.load(kRelaxed) == -1.0f; }

}  // namespace

void startMix(MixConsole& console, int incoming) {
  if (incoming < 0 || incoming > 1) return;
  const int outgoing = 1 - incoming;
  Deck* in = console.mixDeckAt(incoming);
  Deck* out = console.mixDeckAt(outgoing);
  if (!playing(out) || playing(in) || empty(in)) return;
  if (console.mixTimerRunning()) console.stopMixTimer();
  if (in->needsBpmMatch.load(kRelaxed) && console.autoBpm()) console.matchTempo(incoming);
  console.setDeckLevel(outgoing, 256);
  console.setDeckLevel(incoming, 0);
  console.showLevels();
  in->play();
  console.mixTick() = 0;
  console.mixDeck() = incoming;
  console.showMixRunning(true);
  console.startMixTimer();
}

void mixStep(MixConsole& console) {
  const int incoming = console.mixDeck();
  const int outgoing = 1 - incoming;
  int& tick = console.mixTick();
  ++tick;
  if (tick > kMixFadeInEnd && tick < kMixFadeOutStart && console.shortMix()) {
    tick = kMixFadeOutStart;
  }
  // The headphones and the keyboard move to the deck going out.
  if (tick == kMixFadeInEnd) console.selectDeck(outgoing);
  if (tick == 1) {
    console.alignBeats(incoming);
  } else if (tick <= kMixFadeInEnd) {
    console.fineAlignBeats(incoming);
  } else {
    console.fineAlignBeats(outgoing);
  }
  if (tick <= kMixFadeInEnd) {
    console.setDeckLevel(incoming, tick * 16);
    console.showLevels();
  } else if (tick >= kMixFadeOutStart) {
    console.setDeckLevel(outgoing, (kMixEnd - tick) * 16);
    console.showLevels();
  }
  if (tick < kMixEnd) return;
  console.stopMixTimer();
  console.showMixRunning(false);
  if (!console.autoMix()) return;
  if (!console.loadNextFromPlaylist(outgoing)) {
    if (Deck* out = console.mixDeckAt(outgoing)) out->endTrack();
  }
}

void mixNow(MixConsole& console) {
  if (console.mixTimerRunning()) {
    console.stopMixTimer();
    return;
  }
  const int active = console.activeDeckIndex();
  const int other = 1 - active;
  Deck* a = console.mixDeckAt(active);
  Deck* b = console.mixDeckAt(other);
  if (!playing(a)) {
    if (playing(b)) {
      if (!empty(a)) startMix(console, active);
    } else if (!empty(b)) {
      b->play();
    } else if (!empty(a)) {
      a->play();
    }
    return;
  }
  if (!playing(b) && !empty(b)) startMix(console, other);
}

void trackEndedDuringMix(MixConsole& console, int deck) {
  if (!console.autoMix() || !console.mixTimerRunning() || deck != 1 - console.mixDeck()) return;
  const int incoming = console.mixDeck();
  console.setDeckLevel(incoming, 256);
  console.setDeckLevel(deck, 0);
  console.showLevels();
  console.stopMixTimer();
  console.showMixRunning(false);
}

}  // namespace mixotron
