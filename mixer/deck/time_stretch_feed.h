#pragma once

#include "mixer/deck/attack_envelope.h"
#include "mixer/deck/time_stretcher.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace mixotron {

class SoundOutput;

// The key-locked way from a deck's ring to its output. The ring's frames go
// through the time stretcher, shifted in pitch by the inverse of the deck's speed,
// so that the output, which changes speed and pitch together, plays them at the
// deck's tempo in their own key.
//
// The shifted frames are kept in a ring of their own, frame for frame beside the
// deck's ring (the stretcher's delay is taken out), so the shifted frame of ring
// frame i lies at index i. That lets the deck count what is heard in ring frames
// as it does without key lock, and resend what it already sent without running it
// through the stretcher again.
//
// Engine thread only; everything is allocated when it is made.
class TimeStretchFeed {
 public:
  // Length of the blend between plain and shifted audio when key lock is switched
  // while the deck plays (~23 ms: no click, no audible doubling).
  static constexpr int kBlendFrames = 1024;

  TimeStretchFeed(std::unique_ptr<TimeStretcher> stretcher, const int16_t* ring, int ringFrames);

  // The deck's speed in 1/4096: the shift is its inverse.
  void setStep(int step);
  // Starts over at ring frame `from`; the `history` ring frames before it are
  // audio of the same stream (the stretcher starts from them rather than from
  // silence, so the first frames out carry no fade-in).
  void restart(int from, int history);
  // Forgets the shifted frames: the ring's audio from here on is another stream.
  void invalidate() { started_ = false; }
  // Shifted frames of ring frame `frame` on exist up to shiftedEnd.
  bool covers(int frame) const;
  // The shifted frames kept since the last restart, ending at shiftedEnd; 0 when
  // none are (never started, or invalidated).
  int keptFrames() const { return started_ ? validFrames_ : 0; }
  // The low band's rise in the shifted audio, to place beats on what is heard.
  // It follows every shifted frame kept, beside its ring frame, and starts afresh
  // with the stretcher.
  const AttackEnvelope& attacks() const { return attacks_; }

  // Puts up to `limit` ring frames from the feed position (never past `end`)
  // through the stretcher, in pieces, and keeps what comes out. Says how many
  // shifted frames came out.
  int feed(int end, int limit);
  int feedPosition() const { return feedPos_; }
  int shiftedEnd() const { return shiftedEnd_; }

  // Writes the shifted frames from ring frame `from` to `to` to `output`.
  void send(SoundOutput& output, int from, int to) const;
  // Gives `output` (just reset) the shifted frames just before ring frame `from`,
  // as far as the feed holds them: what was heard up to there.
  void primeOutput(SoundOutput& output, int from) const;
  // Blends `count` shifted frames from ring frame `from` on with the plain ones:
  // from plain to shifted (`towardShifted`) or from shifted to plain.
  void blend(int from, int count, bool towardShifted);

 private:
  int wrap(int frame) const;
  int distance(int from, int to) const { return wrap(to - from); }
  int keepOutput();
  int16_t* shiftedAt(int frame) { return &shifted_[static_cast<size_t>(frame) * 2]; }
  const int16_t* shiftedAt(int frame) const { return &shifted_[static_cast<size_t>(frame) * 2]; }

  std::unique_ptr<TimeStretcher> stretcher_;
  const int16_t* const ring_;
  const int ringFrames_;
  std::vector<int16_t> shifted_;  // ringFrames_ stereo frames beside the ring
  std::vector<int16_t> scratch_;  // output of the stretcher still to be dropped or kept
  AttackEnvelope attacks_;
  int step_ = 4096;
  int feedPos_ = 0;      // next ring frame to go into the stretcher
  int shiftedEnd_ = 0;   // one past the last shifted frame kept
  int validFrames_ = 0;  // shifted frames kept before shiftedEnd since the last restart
  int toDrop_ = 0;       // frames of the stretcher's delay still to come out
  bool started_ = false;  // restarted since the last invalidate
};

}  // namespace mixotron
