#include "mixer/deck/attack_envelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace mixotron {
namespace {

constexpr int kBlockFrames = 1152;

// `blocks` blocks of silence with a kick (a falling sine, as in the beat
// fixtures) starting at each frame of `kicks`, optionally over a held bass tone.
std::vector<int16_t> ringAudio(int blocks, const std::vector<int>& kicks, double bassLevel = 0.0) {
  std::vector<int16_t> frames(static_cast<size_t>(blocks) * kBlockFrames * 2, 0);
  const int total = blocks * kBlockFrames;
  for (int i = 0; i < total; ++i) {
    double value = bassLevel * std::sin(2 * std::numbers::pi * 55.0 * i / 44100.0);
    for (int start : kicks) {
      const int t = i - start;
      if (t < 0 || t >= 11025) continue;
      const double seconds = t / 44100.0;
      const double phase = 2 * std::numbers::pi * 150.0 * 0.25 / std::log(150.0 / 45.0) *
                           (1.0 - std::pow(45.0 / 150.0, seconds / 0.25));
      value += 0.7 * std::min(1.0, seconds / 0.002) * (1.0 - seconds / 0.25) * std::sin(phase);
    }
    frames[2 * i] = frames[2 * i + 1] = static_cast<int16_t>(std::lround(value * 32767.0));
  }
  return frames;
}

// The audio of `frames` (interleaved stereo) with its level multiplied by
// `gain(i)` at frame i.
template <typename Gain>
std::vector<int16_t> shaped(std::vector<int16_t> frames, Gain gain) {
  for (size_t i = 0; i < frames.size() / 2; ++i) {
    const double g = gain(static_cast<int>(i));
    for (int channel = 0; channel < 2; ++channel) {
      int16_t& sample = frames[2 * i + static_cast<size_t>(channel)];
      sample = static_cast<int16_t>(std::clamp(std::lround(sample * g), -32768L, 32767L));
    }
  }
  return frames;
}

void feedAll(AttackEnvelope& envelope, const std::vector<int16_t>& frames, int firstRingFrame) {
  const int blocks = static_cast<int>(frames.size() / (2 * kBlockFrames));
  for (int b = 0; b < blocks; ++b) {
    const int ringFrame = (firstRingFrame + b * kBlockFrames) % AttackEnvelope::kRingFrames;
    envelope.feed(&frames[static_cast<size_t>(b) * kBlockFrames * 2], ringFrame);
  }
}

// Wherever a kick falls between two of the 36-frame entries, and wherever the
// ring wraps, its start is found at the same distance from its first frame: two
// decks' beats compare to the frame.
TEST(AttackEnvelopeTest, FindsAKicksStartToTheFrameWhereverItFalls) {
  struct Case {
    int ringStart;  // ring frame of the first block fed
    int kick;       // frames after it
  };
  const Case cases[] = {{0, 20000}, {0, 20007}, {0, 20018}, {0, 20035},
                        {AttackEnvelope::kRingFrames - 16 * kBlockFrames, 18000}};
  double firstDistance = NAN;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kick at " << c.kick << " from ring frame " << c.ringStart);
    AttackEnvelope envelope;
    envelope.restart();
    feedAll(envelope, ringAudio(32, {c.kick}), c.ringStart);
    const double kickFrame = c.ringStart + c.kick;
    // Looked for from a guess 2000 frames early, as the beat analysis's onset can be.
    const double found = envelope.attackNear(
        std::fmod(kickFrame - 2000, AttackEnvelope::kRingFrames), 600, 4500, c.ringStart,
        32 * kBlockFrames);
    ASSERT_FALSE(std::isnan(found));
    double distance = found - std::fmod(kickFrame, AttackEnvelope::kRingFrames);
    if (distance < -AttackEnvelope::kRingFrames / 2) distance += AttackEnvelope::kRingFrames;
    EXPECT_GT(distance, 0.0);
    EXPECT_LT(distance, 300.0);  // within the first 7 ms of the kick
    if (std::isnan(firstDistance)) firstDistance = distance;
    EXPECT_NEAR(distance, firstDistance, 5.0);  // a ninth of a millisecond
  }
}

TEST(AttackEnvelopeTest, FindsNoBeatInSilenceAHeldToneOrOutsideTheDecodedAudio) {
  AttackEnvelope envelope;
  envelope.restart();
  feedAll(envelope, ringAudio(32, {}), 0);
  EXPECT_TRUE(std::isnan(envelope.attackNear(20000, 600, 4500, 0, 32 * kBlockFrames)));

  envelope.restart();
  feedAll(envelope, ringAudio(32, {}, 0.5), 0);
  EXPECT_TRUE(std::isnan(envelope.attackNear(20000, 600, 4500, 0, 32 * kBlockFrames)));

  // A kick over the bass is still found; one beyond the decoded audio is not.
  envelope.restart();
  feedAll(envelope, ringAudio(32, {20000}, 0.2), 0);
  EXPECT_FALSE(std::isnan(envelope.attackNear(19000, 600, 4500, 0, 32 * kBlockFrames)));
  EXPECT_TRUE(std::isnan(envelope.attackNear(19000, 600, 4500, 0, 19500)));
}

// The shifted audio of a key-locked deck comes in pieces of any length, starting
// anywhere: its levels are those of the same audio fed in whole blocks.
TEST(AttackEnvelopeTest, PiecesOfAnyLengthGiveTheLevelsOfWholeBlocks) {
  const std::vector<int16_t> audio = ringAudio(32, {5000, 20011, 31000}, 0.2);
  const int ringStart = AttackEnvelope::kRingFrames - 10 * kBlockFrames;  // wraps
  AttackEnvelope blocks;
  blocks.restart();
  feedAll(blocks, audio, ringStart);
  AttackEnvelope pieces;
  pieces.restart();
  const int total = static_cast<int>(audio.size() / 2);
  const int lengths[] = {1, 35, 37, 700, 36, 1152, 2000, 5};
  for (int fed = 0, n = 0; fed < total; ++n) {
    const int count = std::min(lengths[n % std::size(lengths)], total - fed);
    pieces.feed(&audio[static_cast<size_t>(fed) * 2], (ringStart + fed) % AttackEnvelope::kRingFrames,
                count);
    fed += count;
  }
  for (int e = 0; e < total / AttackEnvelope::kFramesPerEntry; ++e) {
    const int entry = ringStart / AttackEnvelope::kFramesPerEntry + e;
    ASSERT_EQ(pieces.at(entry), blocks.at(entry)) << "entry " << e;
  }
}

// A stretched kick's body wavers: its low band dips after the first rise and
// swells again a little higher. The beat starts at the first rise.
TEST(AttackEnvelopeTest, AKickWhoseBodySwellsAgainStartsAtItsFirstRise) {
  constexpr int kKick = 20000;
  const auto gain = [](int frame) {
    const int t = frame - kKick;
    if (t < 800) return 1.0;
    if (t < 1300) return 1.0 - 0.7 * (t - 800) / 500.0;
    if (t < 1900) return 0.3 + 1.2 * (t - 1300) / 600.0;
    return 1.5;
  };
  AttackEnvelope envelope;
  envelope.restart();
  feedAll(envelope, shaped(ringAudio(32, {kKick}), gain), 0);
  const double found = envelope.attackNear(kKick - 2000, 600, 4500, 0, 32 * kBlockFrames);
  ASSERT_FALSE(std::isnan(found));
  EXPECT_GT(found, kKick);
  EXPECT_LT(found, kKick + 300.0);  // as a plain kick's, within its first 7 ms
}

// Where the measured audio ends within the window, or within the kick's rise, a
// stronger beat or the kick's real peak may lie beyond it: nothing is placed.
TEST(AttackEnvelopeTest, PlacesNoBeatWhoseWindowOrRiseTheMeasuredAudioCutsOff) {
  AttackEnvelope envelope;
  envelope.restart();
  feedAll(envelope, ringAudio(32, {20000}), 0);
  EXPECT_FALSE(std::isnan(envelope.attackNear(19000, 600, 4500, 0, 32 * kBlockFrames, true)));
  // The kick has begun to rise where the measured audio ends.
  EXPECT_TRUE(std::isnan(envelope.attackNear(19000, 600, 4500, 0, 20200)));
  // The window reaches past the measured audio, though the kick lies within it.
  EXPECT_FALSE(std::isnan(envelope.attackNear(19000, 600, 4500, 0, 22000)));
  EXPECT_TRUE(std::isnan(envelope.attackNear(19000, 600, 4500, 0, 22000, true)));
  EXPECT_TRUE(std::isnan(envelope.attackNear(19000, 600, 4500, 18500, 8000, true)));
}

}  // namespace
}  // namespace mixotron
