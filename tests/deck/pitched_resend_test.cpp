// A pitched deck resends its queued audio at a change of level or pitch and at a
// start after a pause. The interpolated output lags what it is given by a few
// frames, so each resend must carry on from the audio really heard: a resend that
// starts from the frame counted as heard skips those frames, a click on any tone.
// Leaving normal speed takes the lag on without playing heard frames again, and
// coming back to it keeps the lag.
#include "tests/deck/deck_rig.h"
#include "tests/deck/largest_step.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace mixotron {
namespace {

using testing::DeckRig;
using testing::fixturePath;
using testing::largestStep;

class PitchedResendTest : public testing::IsolatedTest {};

size_t playedFrames(DeckRig& rig) { return rig.output(0).played().size() / 2; }

// What a listener heard of the tone, pauses cut out: where the deck started and
// where each resend came.
struct Heard {
  std::vector<int16_t> frames;
  size_t started = 0;
  std::vector<size_t> resends;
};

// Plays the tone fixture (440 Hz left, 660 Hz right) at `pitch`, then changes the
// level, the pitch (to `newPitch`) and pauses and plays again, half a second apart.
Heard playWithResends(int pitch, int newPitch, bool keyLock, bool interpolated) {
  DeckRig rig(nullptr, 44100 * 3);
  rig.host.waveOut = true;  // a level change is applied by resending the audio
  rig.output(0).setInterpolated(interpolated);
  rig.load(0, fixturePath("tone_stereo_44k.mp3"));
  Deck& deck = rig.deck(0);
  deck.setPitch(pitch);
  rig.run(3);
  if (keyLock) {
    deck.setKeyLock(true);
    rig.run(3);
  }
  Heard heard;
  heard.started = playedFrames(rig);
  deck.play();
  rig.run(500);
  heard.resends.push_back(playedFrames(rig));
  deck.setVolume(200);
  rig.run(500);
  heard.resends.push_back(playedFrames(rig));
  deck.setPitch(newPitch);
  rig.run(500);
  // The pause is silent; what matters is that the tone goes on where it stopped.
  const size_t paused = playedFrames(rig);
  deck.pause();
  rig.run(100);
  const size_t resumed = playedFrames(rig);
  deck.play();
  rig.run(500);

  const std::vector<int16_t>& played = rig.output(0).played();
  heard.frames.assign(played.begin(), played.begin() + static_cast<long>(2 * paused));
  heard.frames.insert(heard.frames.end(), played.begin() + static_cast<long>(2 * resumed),
                      played.end());
  heard.resends.push_back(paused);
  return heard;
}

TEST_F(PitchedResendTest, TheToneGoesOnWithoutAStepAtEachResend) {
  struct Case {
    int pitch;
    int newPitch;
    bool keyLock;
    bool interpolated;
  };
  const Case cases[] = {
      {4300, 3900, false, true}, {3900, 4300, false, true}, {4300, 4096, false, true},
      {4096, 4300, false, true}, {4300, 3900, true, true},  {3900, 4300, true, true},
      {4300, 3900, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pitch " << c.pitch << " then " << c.newPitch
                                      << ", key lock " << c.keyLock << ", interpolated "
                                      << c.interpolated);
    const Heard heard = playWithResends(c.pitch, c.newPitch, c.keyLock, c.interpolated);
    const size_t total = heard.frames.size() / 2;
    ASSERT_GT(total, heard.resends.back() + 11025);
    for (int channel : {0, 1}) {
      // The steady tone's largest step, at the faster of its two speeds (well
      // inside the first stretch and the last).
      const int steady = std::max(largestStep(heard.frames, heard.started + 4410, 8820, channel),
                                  largestStep(heard.frames, total - 13230, 8820, channel));
      ASSERT_GT(steady, 300);
      for (size_t at : heard.resends) {
        SCOPED_TRACE(::testing::Message() << "channel " << channel << ", frame " << at);
        // The count of what is heard is rounded to whole frames, so a resend may
        // skip up to two frames: three times the steady step at most. Skipping
        // the output's lag (15 frames) is a step of up to 13 times the steady one
        // on this tone, wherever in its cycle it comes.
        EXPECT_LE(largestStep(heard.frames, at - 2205, 4410, channel), 3 * steady);
      }
    }
  }
}

}  // namespace
}  // namespace mixotron
