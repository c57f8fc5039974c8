// The outputs' pitch in its two modes: interpolated frames keep the whole-frame
// counts and phase exactly, are clean on a pitched sine, bit-exact at normal
// speed, and start each run from its own audio.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "mixer/output/sinc_interpolator.h"
#include "mixer/output/virtual_clock_output.h"
#include "tests/output/sine_residual.h"

namespace mixotron {
namespace {

constexpr int kUnit = SoundOutput::kPitchUnit;
constexpr double kRate = 44100.0;

// Left: a sine of `hz`; right: one of `rightHz`, so the channels show apart.
std::vector<int16_t> sineFrames(int count, double hz, double rightHz, double amplitude) {
  std::vector<int16_t> frames;
  for (int n = 0; n < count; ++n) {
    const double t = n / kRate;
    frames.push_back(static_cast<int16_t>(
        std::lround(amplitude * std::sin(2.0 * std::numbers::pi * hz * t))));
    frames.push_back(static_cast<int16_t>(
        std::lround(amplitude * std::sin(2.0 * std::numbers::pi * rightHz * t))));
  }
  return frames;
}

// Frames a deck would send: loud, broadband, with both extremes in them.
std::vector<int16_t> noiseFrames(int count) {
  std::vector<int16_t> frames;
  uint32_t state = 12345;
  for (int i = 0; i < 2 * count; ++i) {
    state = state * 1664525u + 1013904223u;
    frames.push_back(static_cast<int16_t>(state >> 16));
  }
  frames[0] = -32768;
  frames[3] = 32767;
  return frames;
}

// Writes `frames` in deck-sized blocks (the last one shorter).
void writeInBlocks(SoundOutput& output, const std::vector<int16_t>& frames, int block) {
  const int count = static_cast<int>(frames.size() / 2);
  for (int at = 0; at < count; at += block) {
    output.write(frames.data() + 2 * at, std::min(block, count - at));
  }
}

// Plays everything written so far and returns it.
std::vector<int16_t> playAll(VirtualClockOutput& output) {
  output.clearPlayed();
  output.advance(output.writeIndex() - output.playCursor());
  return output.played();
}

TEST(PitchInterpolationTest, CountsPendingAndPhaseFollowTheWholeFrameRuleInBothModes) {
  // The fader's ends, both sides of normal speed, and the pitches a DJ uses.
  for (int step : {3686, 3900, 4095, 4096, 4097, 4300, 4506}) {
    for (bool interpolated : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "step " << step << " interpolated " << interpolated);
      VirtualClockOutput output;
      output.setInterpolated(interpolated);
      output.step = step;
      const std::vector<int16_t> frames = noiseFrames(1152);
      int phase = 0;
      int written = 0;
      // Whole blocks, odd pieces, single frames; then a reset, and a step that
      // changes without one (a run that leaves normal speed goes on filtering).
      const int counts[] = {1152, 7, 1, 1000, 1152, 333, -1, 1152, 5, -2, 1152, 640};
      for (int count : counts) {
        if (count == -1) {
          output.advance(500);
          output.pending();
          output.reset();
          phase = 0;
          written = output.writeIndex();
          continue;
        }
        if (count == -2) {
          output.step = step == 4300 ? 3900 : 4300;
          continue;
        }
        const int currentStep = output.step;
        const int produced = (phase + count * kUnit) / currentStep;
        phase = phase + count * kUnit - produced * currentStep;
        output.write(frames.data(), count);
        written = (written + produced) % SoundOutput::kRingFrames;
        ASSERT_EQ(output.writeIndex(), written) << "after " << count;
      }
      output.advance(700);
      // Deck frames not heard: (step * outstanding - phase + 4095) / 4096.
      const int outstanding = written - output.playCursor();
      EXPECT_EQ(output.pending(), (output.step * outstanding - phase + 4095) / kUnit);
    }
  }
}

TEST(PitchInterpolationTest, PitchedSineLandsOnItsExactPlacesCleanly) {
  // Where output frame j lies among the deck frames: (j + 1) * step / 4096 - 1,
  // taken the filter's lag later. Every frame is checked against the true sine
  // there; the whole-frame mode only comes near it.
  const double hz = 1000.0;
  const double rightHz = 3100.0;
  const double amplitude = 32000.0;
  const std::vector<int16_t> input = sineFrames(30000, hz, rightHz, amplitude);
  for (int step : {4300, 3900, 4506, 3686}) {
    SCOPED_TRACE(::testing::Message() << "step " << step);
    VirtualClockOutput output(40000);
    output.step = step;
    writeInBlocks(output, input, 1152);
    const std::vector<int16_t> played = playAll(output);
    const int lag = SincInterpolator::kDelayFrames;
    double errorPower[2] = {0.0, 0.0};
    double signalPower[2] = {0.0, 0.0};
    for (size_t j = 2 * lag; j < played.size() / 2; ++j) {
      const double place = (static_cast<double>(j) + 1.0) * step / kUnit - 1.0 - lag;
      const double expected[2] = {
          amplitude * std::sin(2.0 * std::numbers::pi * hz * place / kRate),
          amplitude * std::sin(2.0 * std::numbers::pi * rightHz * place / kRate)};
      for (int c = 0; c < 2; ++c) {
        const double error = played[2 * j + static_cast<size_t>(c)] - expected[c];
        errorPower[c] += error * error;
        signalPower[c] += expected[c] * expected[c];
      }
    }
    EXPECT_LT(10.0 * std::log10(errorPower[0] / signalPower[0]), -80.0);
    EXPECT_LT(10.0 * std::log10(errorPower[1] / signalPower[1]), -80.0);

    // THD+N, whatever the lag: the whole-frame mode fails what this passes.
    const double cycles = hz * step / kUnit / kRate;
    EXPECT_LT(testing::sineResidualDb(testing::channelOf(played, 0, 2 * lag), cycles), -80.0);
    VirtualClockOutput wholeFrames(40000);
    wholeFrames.setInterpolated(false);
    wholeFrames.step = step;
    writeInBlocks(wholeFrames, input, 1152);
    EXPECT_GT(testing::sineResidualDb(testing::channelOf(playAll(wholeFrames), 0), cycles),
              -60.0);
  }
}

TEST(PitchInterpolationTest, NormalSpeedIsBitExactWithoutLagAlsoAfterAPitchedRun) {
  const std::vector<int16_t> input = noiseFrames(5000);
  VirtualClockOutput output(40000);
  for (int block : {1152, 1, 777}) {
    writeInBlocks(output, input, block);
    EXPECT_EQ(playAll(output), input) << "blocks of " << block;
  }
  // A pitched run leaves history and phase behind; the run after the reset at
  // normal speed is the deck's frames again, from its first.
  output.step = 4300;
  writeInBlocks(output, input, 1152);
  playAll(output);
  output.pending();
  output.reset();
  output.step = kUnit;
  writeInBlocks(output, input, 1152);
  EXPECT_EQ(playAll(output), input);
}

TEST(PitchInterpolationTest, RunAfterAResetStartsFromItsOwnAudio) {
  // Loud audio, then a reset (a stop, a jump, a new pitch) and a steady level:
  // nothing of the loud audio may leak into the new run, and the run does not
  // rise from silence either: every frame is the level.
  const std::vector<int16_t> loud = noiseFrames(3000);
  const std::vector<int16_t> level(2 * 2000, 1000);
  for (int step : {3900, 4300}) {
    VirtualClockOutput output(20000);
    output.step = step;
    writeInBlocks(output, loud, 1152);
    playAll(output);
    output.pending();
    output.reset();
    writeInBlocks(output, level, 1152);
    const std::vector<int16_t> played = playAll(output);
    ASSERT_FALSE(played.empty());
    for (size_t i = 0; i < played.size(); ++i) {
      ASSERT_EQ(played[i], 1000) << "step " << step << " sample " << i;
    }
  }
}

TEST(PitchInterpolationTest, APrimedRunGoesOnFromTheAudioBeforeIt) {
  // A pitched run is cut where its phase is whole again (1075 deck frames at 4300
  // make exactly 1024 output frames); the output is reset, given the frames
  // before the cut (in two pieces, as from a ring) and then the rest. At the same
  // step that is one unbroken run, bit for bit; at normal speed the run keeps the
  // lag of the one before: the deck's frames, 15 late, bit for bit.
  constexpr int kCut = 1075;
  const std::vector<int16_t> input = noiseFrames(3000);
  const int rest = 3000 - kCut;
  VirtualClockOutput unbrokenOutput(10000);
  unbrokenOutput.step = 4300;
  writeInBlocks(unbrokenOutput, input, 1152);
  const std::vector<int16_t> unbroken = playAll(unbrokenOutput);
  ASSERT_EQ(unbroken.size() / 2, 2857u);

  for (int nextStep : {4300, kUnit}) {
    SCOPED_TRACE(::testing::Message() << "then step " << nextStep);
    VirtualClockOutput output(10000);
    output.step = 4300;
    output.write(input.data(), kCut);
    ASSERT_EQ(playAll(output).size() / 2, 1024u);
    output.pending();
    output.reset();
    const int primed = SoundOutput::kPrimeFrames;
    output.primeHistory(input.data() + 2 * (kCut - primed), primed - 10);
    output.primeHistory(input.data() + 2 * (kCut - 10), 10);
    output.step = nextStep;
    writeInBlocks(output, std::vector<int16_t>(input.begin() + 2 * kCut, input.end()), 1152);
    const std::vector<int16_t> played = playAll(output);
    const std::vector<int16_t> expected =
        nextStep == 4300
            ? std::vector<int16_t>(unbroken.begin() + 2 * 1024, unbroken.end())
            : std::vector<int16_t>(input.begin() + 2 * (kCut - SincInterpolator::kDelayFrames),
                                   input.begin() + 2 * (kCut - SincInterpolator::kDelayFrames +
                                                        rest));
    EXPECT_EQ(played, expected);
  }
}

TEST(PitchInterpolationTest, FullScaleAudioIsClippedNotWrapped) {
  // Band-limited interpolation overshoots next to the edges of a full-scale
  // square wave: the overshoot must clip at the sample range, never wrap round to
  // the other sign.
  constexpr int kHalfPeriod = 20;
  std::vector<int16_t> square;
  for (int n = 0; n < 4000; ++n) {
    const int16_t value = (n / kHalfPeriod) % 2 == 0 ? int16_t{32767} : int16_t{-32768};
    square.push_back(value);
    square.push_back(value);
  }
  const int step = 4300;
  VirtualClockOutput output(10000);
  output.step = step;
  writeInBlocks(output, square, 1152);
  const std::vector<int16_t> played = playAll(output);
  const int lag = SincInterpolator::kDelayFrames;
  int clipped = 0;
  for (size_t j = 2 * lag; j < played.size() / 2; ++j) {
    const double place = (static_cast<double>(j) + 1.0) * step / kUnit - 1.0 - lag;
    const double inHalf = std::fmod(place, kHalfPeriod);
    if (inHalf < 2.0 || inHalf > kHalfPeriod - 3.0) continue;  // the edges themselves
    const bool high = static_cast<int>(place / kHalfPeriod) % 2 == 0;
    for (int c = 0; c < 2; ++c) {
      const int16_t sample = played[2 * j + static_cast<size_t>(c)];
      ASSERT_EQ(sample > 0, high) << "frame " << j << " holds " << sample;
      if (sample == 32767 || sample == -32768) ++clipped;
    }
  }
  EXPECT_GT(clipped, 0);  // the fixture does reach the limits
}

// An output whose late audio is cut hands the frames it skips to the filter.
class CuttingOutput : public VirtualClockOutput {
 public:
  explicit CuttingOutput(size_t capture) : VirtualClockOutput(capture) {}
  using SoundOutput::passOver;
};

TEST(PitchInterpolationTest, FramesPassedOverStillLeadIntoTheNextWrite) {
  // 1000 frames written, 200 passed over (a late part that was cut), the rest
  // written: the frames after the gap are computed from the frames just before
  // them, not from those before the gap.
  const double hz = 2500.0;
  const double amplitude = 30000.0;
  const std::vector<int16_t> input = sineFrames(3000, hz, hz, amplitude);
  const int step = 4300;
  CuttingOutput output(5000);
  output.step = step;
  output.write(input.data(), 1000);
  const size_t before = static_cast<size_t>(output.writeIndex());
  output.passOver(input.data() + 2 * 1000, 200);
  output.write(input.data() + 2 * 1200, 1800);
  const std::vector<int16_t> played = playAll(output);

  // The places of the frames after the gap, by the phase rule: it carries on from
  // the first write as if the skipped frames were not there.
  std::vector<double> places;
  int phase = 0;
  for (int i = 0; i < 3000; ++i) {
    if (i >= 1000 && i < 1200) continue;
    phase += kUnit;
    while (phase >= step) {
      phase -= step;
      if (i >= 1200) places.push_back(i - phase / static_cast<double>(kUnit));
    }
  }
  ASSERT_EQ(played.size() / 2, before + places.size());
  double errorPower = 0.0;
  double signalPower = 0.0;
  for (size_t k = 0; k < places.size(); ++k) {
    const double place = places[k] - SincInterpolator::kDelayFrames;
    const double expected = amplitude * std::sin(2.0 * std::numbers::pi * hz * place / kRate);
    const double error = played[2 * (before + k)] - expected;
    errorPower += error * error;
    signalPower += expected * expected;
  }
  EXPECT_LT(10.0 * std::log10(errorPower / signalPower), -80.0);
}

TEST(PitchInterpolationTest, EachFractionsWeightsKeepASteadyLevel) {
  // Row 0 is a whole frame: the single 1 that makes normal speed bit-exact.
  const float* whole = SincInterpolator::coefficients(0);
  for (int m = 0; m < SincInterpolator::kTaps; ++m) {
    EXPECT_EQ(whole[m], m == SincInterpolator::kHalfTaps ? 1.0f : 0.0f) << "tap " << m;
  }
  for (int fraction : {1, 1024, 2048, 4095}) {
    const float* row = SincInterpolator::coefficients(fraction);
    double sum = 0.0;
    for (int m = 0; m < SincInterpolator::kTaps; ++m) sum += row[m];
    EXPECT_NEAR(sum, 1.0, 1e-6) << "fraction " << fraction;
  }
  // Half a frame is symmetric about the point between the two middle frames.
  const float* half = SincInterpolator::coefficients(2048);
  for (int m = 0; m < SincInterpolator::kHalfTaps; ++m) {
    EXPECT_NEAR(half[m], half[SincInterpolator::kTaps - 1 - m], 1e-7) << "tap " << m;
  }
}

}  // namespace
}  // namespace mixotron
