#pragma once

#include <cstdint>
#include <memory>

namespace mixotron {

// A real-time pitch shifter for one deck's stereo frames: what goes in at 44100
// frames a second comes out at the same rate and length, its pitch scaled. Frames
// come back late by the stretcher's own delay; a caller that must know which
// input frame it hears feeds `startPad` frames before the audio it wants first
// and drops the first `startDelay` frames it gets back.
//
// Engine thread only. Everything is allocated when the stretcher is made:
// process, retrieve, setPitchScale and reset allocate nothing, as long as no call
// of process passes more than kMaxProcessFrames.
class TimeStretcher {
 public:
  static constexpr int kMaxProcessFrames = 1152;

  virtual ~TimeStretcher() = default;

  // Output frequency over input frequency, about 0.9..1.1 here.
  virtual void setPitchScale(double scale) = 0;
  // Forgets all audio taken in; the scale stays.
  virtual void reset() = 0;
  // Frames to feed ahead of the first frame that must come out aligned.
  virtual int startPad() const = 0;
  // Output frames to drop after feeding startPad frames (at the current scale).
  virtual int startDelay() const = 0;
  // Takes `count` (at most kMaxProcessFrames) interleaved stereo frames.
  virtual void process(const int16_t* frames, int count) = 0;
  // Shifted frames ready to be taken.
  virtual int available() const = 0;
  // Takes up to `count` shifted frames into `frames` (interleaved stereo) and says
  // how many it took.
  virtual int retrieve(int16_t* frames, int count) = 0;
};

// The stretcher the decks use (Rubber Band, in its real-time mode).
std::unique_ptr<TimeStretcher> makeTimeStretcher();

}  // namespace mixotron
