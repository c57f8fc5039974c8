#include "mixer/surface/deck_readout.h"

#include "mixer/deck/deck.h"

namespace mixotron {

DeckReadout readDeck(const Deck& deck) {
  constexpr auto relaxed = std::memory_order_relaxed;
  const SharedTrackInfo& info = deck.analyzer().trackInfo();
  DeckReadout readout;
  readout.position = deck.position.load(relaxed);
  readout.duration = deck.duration.load(relaxed);
  readout.pitch = deck.pitch.load(relaxed);
  readout.cuePoint = info.cuePoint.load(relaxed);
  readout.startPoint = info.startPoint.load(relaxed);
  readout.endPoint = info.endPoint.load(relaxed);
  readout.bpm = info.bpm.load(relaxed);
  readout.localBpm = deck.analyzer().localBpm();
  readout.keyLock = deck.keyLock.load(relaxed) != 0;
  return readout;
}

}  // namespace mixotron
