/*
 * Exercises SoundOutput's ring through VirtualClockOutput, which plays written frames when advance
 * is called and records them for played. The checks cover how the step turns deck frames into
 * output frames, phase kept across writes, the pending count of deck frames not yet heard, reset,
 * silence filling and writes that wrap at the ring's end. Frames carry their number in the left
 * channel and its negative in the right. So each played frame shows which input it came from and
 * that its two channels stayed together.
 */
#include "mixer/output/virtual_clock_output.h"

#include <gtest/gtest.h>

#include <vector>

namespace mixotron {
namespace {

// Frames whose left sample is their number, so what was dropped or repeated shows.
std::vector<int16_t> numberedFrames(int count, int first = 1) {
  std::vector<int16_t> frames;
  for (int i = 0; i < count; ++i) {
    frames.push_back(static_cast<int16_t>(first + i));
    frames.push_back(static_cast<int16_t>(-(first + i)));
  }
  return frames;
}

std::vector<int16_t> leftChannel(const std::vector<int16_t>& interleaved) {
  std::vector<int16_t> left;
  for (size_t i = 0; i < interleaved.size(); i += 2) left.push_back(interleaved[i]);
  return left;
}

TEST(SoundOutputTest, NormalPitchPlaysEveryFrameOnceAndCountsPending) {
  // Step is left at its default, which these counts require to be normal speed: one output frame
  // for each deck frame.
  VirtualClockOutput output(1000);
  auto frames = numberedFrames(300);
  output.write(frames.data(), 300);
  EXPECT_EQ(output.pending(), 300);
  output.advance(120);
  EXPECT_EQ(output.pending(), 180);
  output.advance(180);
  EXPECT_EQ(output.pending(), 0);
  EXPECT_EQ(output.played(), frames);
}

TEST(SoundOutputTest, StepDecidesHowManyFramesComeOut) {
  struct Case {
    int step;
    int inputFrames;
    int outputFrames;
  };
  // n = (phase + count * 4096) / step with the phase starting at 0.
  const Case cases[] = {{4096, 1152, 1152}, {4506, 1152, 1047}, {3686, 1152, 1280},
                        {4506, 4506, 4096}, {3686, 3686, 4096}, {4096, 0, 0}};
  // For example, step 4506 with 1152 frames gives 1152 * 4096 / 4506 = 1047.2, so 1047 frames;
  // 4506 frames at step 4506 give exactly 4096.
  for (const Case& c : cases) {
    VirtualClockOutput output;
    output.step = c.step;
    auto frames = numberedFrames(c.inputFrames);
    output.write(frames.data(), c.inputFrames);
    EXPECT_EQ(output.writeIndex(), c.outputFrames) << "step " << c.step;
  }
}

TEST(SoundOutputTest, FasterPitchDropsAndSlowerRepeatsWholeFramesInOrder) {
  for (int step : {3686, 4506}) {
    VirtualClockOutput output(5000);
    // Whole-frame mode copies frames instead of filtering them, so their numbers can be read back
    // as they were written.
    output.setInterpolated(false);
    output.step = step;
    auto frames = numberedFrames(2000);
    output.write(frames.data(), 2000);
    const int produced = output.writeIndex();
    output.advance(produced);
    std::vector<int16_t> heard = leftChannel(output.played());
    ASSERT_EQ(static_cast<int>(heard.size()), produced);
    for (size_t i = 1; i < heard.size(); ++i) {
      // A faster step may skip one frame between outputs, and a slower one may repeat one, because
      // each step here is below twice 4096 and above half of it.
      int advance = heard[i] - heard[i - 1];
      if (step > 4096) {
        EXPECT_TRUE(advance == 1 || advance == 2) << "at " << i;
      } else {
        EXPECT_TRUE(advance == 0 || advance == 1) << "at " << i;
      }
    }
    EXPECT_EQ(output.played()[1], -output.played()[0]);  // channels stay paired
  }
}

TEST(SoundOutputTest, PhaseCarriesOverBetweenWrites) {
  VirtualClockOutput whole(4000);
  VirtualClockOutput pieces(4000);
  whole.step = pieces.step = 4506;
  auto frames = numberedFrames(1152 * 2);
  whole.write(frames.data(), 1152 * 2);
  // Pieces of 7 frames, the last one shorter; the outputs only match if each write's leftover
  // phase carries into the next.
  for (int i = 0; i < 1152 * 2; i += 7) {
    int count = std::min(7, 1152 * 2 - i);
    pieces.write(frames.data() + 2 * i, count);
  }
  ASSERT_EQ(whole.writeIndex(), pieces.writeIndex());
  whole.advance(whole.writeIndex());
  pieces.advance(pieces.writeIndex());
  EXPECT_EQ(whole.played(), pieces.played());
}

TEST(SoundOutputTest, PendingCountsDeckFramesRoundedUp) {
  VirtualClockOutput output;
  output.step = 4506;
  auto frames = numberedFrames(4506);
  output.write(frames.data(), 4506);  // 4096 output frames, phase back at 0
  EXPECT_EQ(output.pending(), 4506);
  // Playing a single frame leaves a fractional count of deck frames, which pending rounds up.
  output.advance(1);
  // 4095 output frames are 4095 * 4506 / 4096 = 4504.9 deck frames: still 4505.
  EXPECT_EQ(output.pending(), 4505);
}

TEST(SoundOutputTest, ResetForgetsPendingAudio) {
  VirtualClockOutput output(10);
  auto frames = numberedFrames(500);
  output.write(frames.data(), 500);
  output.advance(100);
  // pending is called before reset, as the deck does at each engine step; the other reset cases
  // keep the same order.
  output.pending();
  output.reset();
  EXPECT_EQ(output.pending(), 0);
  EXPECT_EQ(output.writeIndex(), output.playCursor());
}

TEST(SoundOutputTest, DevicePassingTheWrittenAudioGivesNegativePending) {
  VirtualClockOutput output;
  auto frames = numberedFrames(100);
  output.write(frames.data(), 100);
  // The device runs 50 frames past the end of what was written.
  output.advance(150);
  // 50 frames passed: the count rounds toward zero, as a frame partly heard counts.
  EXPECT_EQ(output.pending(), -49);
  // Going round the whole ring unfed is folded back once: -50 - (ring - 10) + ring.
  output.advance(SoundOutput::kRingFrames - 10);
  EXPECT_EQ(output.pending(), -39);
}

TEST(SoundOutputTest, FillSilenceSilencesTheStaleRing) {
  // The capture holds two laps of the ring, so a whole lap after the reset can be recorded.
  VirtualClockOutput output(SoundOutput::kRingFrames * 2);
  auto frames = numberedFrames(1000);
  output.write(frames.data(), 1000);
  output.advance(400);
  output.poll();  // the deck polls at every engine step before it resets
  output.reset();
  // After reset, the ring still holds the old frames; fillSilence must keep the next lap from
  // playing them.
  output.fillSilence();
  output.clearPlayed();
  // Round the whole ring: nothing of the old audio may be heard again.
  output.advance(SoundOutput::kRingFrames);
  for (int16_t sample : output.played()) ASSERT_EQ(sample, 0);
  output.fillSilence();  // already silent: cheap, and still silent
  output.clearPlayed();
  output.advance(2000);
  for (int16_t sample : output.played()) ASSERT_EQ(sample, 0);
}

TEST(SoundOutputTest, WritesWrapRoundTheRing) {
  // Filling to 100 frames short of the ring's end makes the next 300-frame write cross the end.
  VirtualClockOutput output(SoundOutput::kRingFrames + 2000);
  std::vector<int16_t> filler(static_cast<size_t>(SoundOutput::kRingFrames - 100) * 2, 7);
  output.write(filler.data(), SoundOutput::kRingFrames - 100);
  output.advance(SoundOutput::kRingFrames - 100);
  EXPECT_EQ(output.pending(), 0);
  auto frames = numberedFrames(300);
  output.write(frames.data(), 300);
  // 300 frames minus the 100 left before the end puts the write index at 200, past the wrap.
  EXPECT_EQ(output.writeIndex(), 200);
  output.clearPlayed();
  output.advance(300);
  EXPECT_EQ(output.played(), frames);
}

}  // namespace
}  // namespace mixotron
