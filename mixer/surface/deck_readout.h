#pragma once

namespace mixotron {

class Deck;

// What the deck panel shows of one deck, read at one moment from the deck's
// published fields and its track's record. The engine thread writes those fields;
// a value may be one engine step old.
struct DeckReadout {
  float position = -1.0f;  // 0..1 of the track; negative: none
  int duration = -1;       // whole seconds; -1: no track
  int pitch = 4096;        // 4096 = normal speed
  float cuePoint = 0.0f;
  float startPoint = 0.0f;
  float endPoint = 0.0f;
  float bpm = 0.0f;       // the track's tempo; valid within 1..999
  float localBpm = 0.0f;  // the analysis' current tempo; valid within 1..999
  bool keyLock = false;   // the pitch moves the tempo only
};

DeckReadout readDeck(const Deck& deck);

}  // namespace mixotron
