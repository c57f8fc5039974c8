#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "mixer/deck/spectrum_transform.h"

namespace mixotron {

// Onset strength of a whole track in several frequency bands: the rise of the
// log-compressed magnitude spectrum from one frame to the next, summed over the
// bins of each band. Kick drums and bass show in the low bands, snares and
// chords in the middle ones, hi-hats in the top one; the tempo estimate weighs
// them differently.
//
// Frames are kHop samples apart (four per 1152-frame block), windowed over
// kWindow samples. Room for `maxFrames` frames is allocated with the object;
// frames beyond it are not kept. addBlock allocates nothing.
class OnsetBands {
 public:
  static constexpr int kBands = 5;
  static constexpr int kWindow = 1024;
  static constexpr int kHop = 288;
  static constexpr int kSampleRate = 44100;
  static constexpr double kFramesPerSecond = static_cast<double>(kSampleRate) / kHop;

  explicit OnsetBands(int maxFrames);

  void clear();
  // One decoded block of `frames` stereo frames, left and right interleaved.
  void addBlock(const int16_t* samples, int frames);

  int frameCount() const { return frameCount_; }
  int maxFrames() const { return maxFrames_; }
  // Onset strength of band b per frame; frame i compares the window that starts
  // at sample i * kHop with the one before it.
  const float* band(int b) const { return bands_[b].data(); }
  // The loudest window seen, as its mean absolute sample (0..1).
  float loudness() const { return loudness_; }

 private:
  void analyseWindow();

  int maxFrames_;
  SpectrumTransform transform_;
  std::vector<float> window_;        // Hann weights
  std::vector<float> ring_;          // the last kWindow mono samples
  int ringFill_ = 0;                 // samples taken since the last frame
  int64_t samplesSeen_ = 0;
  std::vector<float> frame_;         // windowed samples in time order
  std::vector<float> spectrum_;      // magnitudes
  std::vector<float> previous_;      // log magnitudes of the last frame
  std::vector<float> current_;
  std::array<std::vector<float>, kBands> bands_;
  int frameCount_ = 0;
  float loudness_ = 0.0f;
};

}  // namespace mixotron
