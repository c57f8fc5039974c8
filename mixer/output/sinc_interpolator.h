#pragma once

#include <cstdint>

namespace mixotron {

// Band-limited interpolation of stereo 16-bit frames between the frames of a deck,
// for the outputs' pitch: a polyphase windowed-sinc filter of 32 taps (Kaiser
// window) with one row of coefficients for each of the 4096 fractions of a frame
// the outputs' phase can express, so no fraction is rounded.
//
// The filter needs 16 frames after the point it computes; it gets them by lagging:
// a point is taken kDelayFrames (15, about 0.34 ms) behind the newest frame given.
// At a whole-frame position the row is a single 1, so such frames come out
// bit-exact.
//
// The coefficient table (512 KB) is built once per process, at the first
// construction, and shared read-only; pushing and computing frames allocate
// nothing and take no lock. One object belongs to one output: engine thread only.
class SincInterpolator {
 public:
  static constexpr int kHalfTaps = 16;
  static constexpr int kTaps = 2 * kHalfTaps;
  static constexpr int kFractions = 4096;  // one frame in the outputs' pitch unit
  static constexpr int kDelayFrames = kHalfTaps - 1;
  // How far `compute` may reach back: 2 whole frames more than the delay.
  static constexpr int kMaxWholeBehind = 2;
  // Frames before the newest that a computed frame can draw on.
  static constexpr int kReachFrames = kTaps - 1 + kMaxWholeBehind;

  SincInterpolator();

  // Forgets what came before: every remembered frame becomes `frame`, so a new
  // stretch of audio starts from its own first frame rather than from stale audio
  // or from silence (either would be a click).
  void restart(const int16_t* frame);
  // One frame more, the newest.
  void push(const int16_t* frame);
  // `count` frames more, in order (only the last ones are kept).
  void pushMany(const int16_t* frames, int count);

  // The frame at `behind` / 4096 frames before the point kDelayFrames behind the
  // newest frame, into out[0], out[1]. `behind` is 0 .. 3 * 4096 - 1.
  void compute(int behind, int16_t* out) const;

  // Tap weights for one fraction (tests, benchmarks).
  static const float* coefficients(int fraction);

 private:
  // Each frame is stored twice, kCapacity apart, so the taps always read one
  // contiguous run whatever the wrap.
  static constexpr int kCapacity = 64;

  float left_[2 * kCapacity] = {};
  float right_[2 * kCapacity] = {};
  int newest_ = kCapacity - 1;  // index of the newest frame in the first copy
  const float* table_;
};

}  // namespace mixotron
