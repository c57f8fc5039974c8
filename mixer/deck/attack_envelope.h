#pragma once

#include <atomic>
#include <cstdint>

namespace mixotron {

// Where a deck's beats start, to the frame. The beat analysis places onsets on
// its 36-frame grid, and where its filters answer most strongly lies a few
// milliseconds from the kick's start, by an amount that depends on the filter the
// analysis has chosen and on the kick's place in the grid, so two decks' onsets of
// the same kind of kick disagree by up to several milliseconds. This keeps the
// energy of the low band (one-pole low-pass at 250 Hz, magnitude averaged over
// 10 ms) at the end of every 36-frame group of the deck's ring, aligned with the
// beat analysis's entries, and finds the rise of a beat near a given place
// between two entries.
//
// The engine thread feeds it every block it writes to the ring (or, for what a
// key-locked deck plays, every piece of shifted audio kept beside the ring); the
// user-interface thread reads the entries (atomic words) within the audio the
// deck describes as measured.
class AttackEnvelope {
 public:
  static constexpr int kFramesPerEntry = 36;
  static constexpr int kEntriesPerBlock = 32;
  static constexpr int kEntries = 4096;  // the deck's whole ring
  static constexpr int kRingFrames = kEntries * kFramesPerEntry;

  // Starts the filters afresh (a restart of decoding: the audio that follows is
  // another place of the track).
  void restart();
  // One block of 1152 stereo frames, stored at ring frame `ringFrame` (a multiple
  // of 1152). Engine thread.
  void feed(const int16_t* frames, int ringFrame);
  // `count` stereo frames that follow the last ones fed, from ring frame
  // `ringFrame` on (wrapping at the ring's end); an entry gets its level when its
  // last frame is fed. Engine thread.
  void feed(const int16_t* frames, int ringFrame, int count);

  // The low band's level at the end of entry `entry`'s frames.
  float at(int entry) const;

  // The ring frame (fractional) where the beat nearest `around` starts: the
  // strongest rise of the low band from `before` frames before `around` to
  // `after` frames after it, traced back to where it leaves the quiet before it.
  // Only frames from `validFrom` for `validFrames` frames (the measured audio,
  // wrapping) are looked at; with `wholeWindow`, a window that reaches beyond them
  // finds nothing (a stronger beat may lie where nothing was measured). NaN when
  // no beat rises there, or its rise is cut off by the end of the measured audio.
  double attackNear(double around, int before, int after, int validFrom, int validFrames,
                    bool wholeWindow = false) const;

 private:
  double crossing(float level, long long from, long long peak) const;

  // 10 ms: a bass tone's magnitude ripples at twice its frequency, and over this
  // long the ripple of a 55 Hz bass averages out, while a kick still rises within it.
  static constexpr int kAverageFrames = 441;
  static constexpr int kAverageCapacity = 512;

  // Engine thread: the filters' state.
  float lowPassed_ = 0.0f;
  double averageSum_ = 0.0;
  float magnitudes_[kAverageCapacity] = {};
  int magnitudePos_ = 0;

  std::atomic<float> levels_[kEntries] = {};
};

}  // namespace mixotron
