#pragma once

#include <cstdint>
#include <span>

namespace mixotron::setup {

// The sound the Test buttons play: 66650 frames (about 1.5 s) of 16-bit stereo at
// 44100 Hz, left then right, with full-scale peaks. It is a chime made at build
// time by resources/setup/make_test_clip.cpp, whose notes sit apart in the two
// channels, so a listener hears at once which speaker plays which side.
class TestClip {
 public:
  static constexpr int kFrames = 66650;
  static constexpr int kChannels = 2;
  static constexpr int kFrameRate = 44100;

  // Interleaved, kFrames * kChannels samples.
  static std::span<const int16_t> samples() { return {kData, kFrames * kChannels}; }
  static int16_t sample(int frame, int channel) { return kData[frame * kChannels + channel]; }

 private:
  static const int16_t kData[kFrames * kChannels];  // in the generated source
};

}  // namespace mixotron::setup
