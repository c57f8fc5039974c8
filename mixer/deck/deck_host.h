#pragma once

namespace mixotron {

// Messages the engine thread posts to the main window; wParam is a deck index.
constexpr int MSG_MIX_POINT = 1024;  // start the automatic mix into deck wParam
constexpr int MSG_TRACK_END = 1025;  // deck wParam has played its track to the end

// What a deck's time box shows instead of the times.
constexpr int NOTICE_NONE = 0;
constexpr int NOTICE_MP3_ERROR = 153;    // a block the deck cannot play
constexpr int NOTICE_OPEN_FAILED = 156;  // the file could not be opened
constexpr int NOTICE_EMPTY = 157;        // no track loaded yet
constexpr int NOTICE_SOUND_LOST = 158;   // the deck's sound device stopped for good

// What the application gives its decks: the way back to the main window, and the
// options the decks read while they run. The engine thread calls every member;
// the application makes them safe for that (posted events, atomic fields).
class DeckHost {
 public:
  virtual ~DeckHost() = default;

  // Posts MSG_MIX_POINT or MSG_TRACK_END with `deckIndex` as its wParam.
  virtual void postDeckMessage(int message, int deckIndex) = 0;
  // The notice of a deck's time box (NOTICE_NONE, NOTICE_MP3_ERROR, ...).
  virtual void setDeckNotice(int deckIndex, int notice) = 0;
  // A load has set a deck's pitch: the pitch controls are to be redrawn.
  virtual void setPitchChanged() = 0;

  // The browser's Auto Mix and Auto BPM check boxes.
  virtual bool autoMix() const = 0;
  virtual bool autoBpm() const = 0;
  // The "Optimized beat detection" setting.
  virtual bool optimizedBeatDetection() const = 0;
  // Sound goes through the direct-hardware outputs, which apply the level while
  // they write rather than as a device setting.
  virtual bool levelAppliedWhileWriting() const = 0;
};

}  // namespace mixotron
