#pragma once

#include <vector>

namespace mixotron::setup {

enum class SoundTestMode { stereo, front3D, rear3D };

// How the test clip reaches the speakers in each mode.
//
// Stereo: one stereo buffer on a two-channel device. The 3D modes ask for a
// four-speaker device and play the clip as two mono sources placed at the
// listener's right (the clip's right channel) and left (its left channel), both
// in front of the listener or both behind; a source in front sounds from the front
// pair, one behind from the rear pair. So a 3D test is heard only on the output
// of the 3D card it names.
struct SoundTestRouting {
  // One buffer of the test: which of the clip's channels it carries (-1: both, a
  // stereo buffer) and the device channel it feeds (the first of two for stereo).
  struct Feed {
    int clipChannel;
    int outputChannel;
  };

  int deviceChannels = 2;
  std::vector<Feed> feeds;

  static SoundTestRouting of(SoundTestMode mode);

  // The device channel of a mono source at x = -1 (left) or +1 (right) and depth
  // z = +1 (in front) or -1 (behind) on a four-speaker device.
  static int channelAt(int x, int z);

  // The mode of the 3D panel's Test buttons: the one beside Label1 tests the
  // first output (the rear one unless swapped), the one beside Label2 the other.
  static SoundTestMode modeOfOutput(bool firstOutput, bool swap3DOutput);
};

}  // namespace mixotron::setup
