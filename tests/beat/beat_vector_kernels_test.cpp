// The vector paths of the beat analysis against plain loops of their definitions,
// on the extremes of their inputs, with and without AVX2.
#include "mixer/deck/beat_vector_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace mixotron {
namespace {

// These constants size the buffers below from the analyzer's own limits, so each vector covers
// exactly what a kernel reads or writes.
constexpr int kLags = BeatAnalyzer::kCorrelationCount;
constexpr int kBlock = BeatAnalyzer::kEnvelopesPerBlock;
constexpr int kKernels = BeatAnalyzer::kKernelCount;
constexpr int kCapacity = BeatAnalyzer::kKernelCapacity;
constexpr int kSlots = BeatAnalyzer::kCandidateCount;

class Random {
 public:
  // Uniform in low..high; every eighth value is one of the two ends.
  int32_t between(int32_t low, int32_t high) {
    // A 64-bit linear congruential step whose upper bits (from bit 33) give the draw; the fixed
    // seed makes every run draw the same values.
    seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
    const auto bits = static_cast<uint32_t>(seed_ >> 33);
    // When bits is a multiple of 8, a multiple of 16 gives low and the rest give high, so each end
    // comes about once in sixteen draws.
    if (bits % 8 == 0) return bits % 16 == 0 ? low : high;
    return low + static_cast<int32_t>(bits % static_cast<uint32_t>(high - low + 1));
  }

 private:
  uint64_t seed_ = 77;
};

// Runs `check` with the AVX2 paths allowed, then without; allows them again after.
template <typename Check>
void withBothVectorWidths(Check check) {
  for (const bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "AVX2 allowed" : "SSE2 only");
    // Every check runs twice: once with AVX2 allowed and once limited to SSE2, so both paths must
    // match the same plain-loop result.
    beat_vectors::setWideVectorsAllowed(wide);
    check();
  }
  // Allowing AVX2 again after the loop stops the SSE2-only setting from leaking into later tests.
  beat_vectors::setWideVectorsAllowed(true);
}

TEST(BeatVectorKernelsTest, SlideAddsTheNewProductsAndTakesTheStoredOnesOff) {
  Random random;
  std::vector<int16_t> incoming(kBlock);
  std::vector<int16_t> partners(kLags + kBlock);
  for (auto& v : incoming) v = static_cast<int16_t>(random.between(-576, 575));
  for (auto& v : partners) v = static_cast<int16_t>(random.between(-576, 575));
  std::vector<int32_t> sums(kLags), tails(kLags), leavingHeads(kLags);
  for (int k = 0; k < kLags; ++k) {
    sums[k] = random.between(-(1 << 29), 1 << 29);
    tails[k] = random.between(-(1 << 23), 1 << 23);
    leavingHeads[k] = random.between(-(1 << 22), 1 << 22);
  }
  // The reference puts the first kHeadValues products of each lag into the head and the rest into
  // the tail.
  std::vector<int32_t> expectedSums = sums, expectedHeads(kLags), expectedTails(kLags);
  for (int k = 0; k < kLags; ++k) {
    int32_t head = 0;
    int32_t tail = 0;
    for (int g = 0; g < kBlock; ++g) {
      (g < beat_vectors::kHeadValues ? head : tail) += incoming[g] * partners[k + g];
    }
    // The new sum is the old sum plus this block's products, minus the stored tail and the head
    // that leaves. For example, 100 + 5 + 7 - 3 - 2 = 107.
    expectedSums[k] += head + tail - tails[k] - leavingHeads[k];
    expectedHeads[k] = head;
    expectedTails[k] = tail;
  }
  withBothVectorWidths([&] {
    // gotHeads starts at -1 so any lag left unwritten shows up. gotTails starts as the stored
    // tails, which the kernel reads and then replaces.
    std::vector<int32_t> gotSums = sums, gotHeads(kLags, -1), gotTails = tails;
    beat_vectors::slideCorrelation(gotSums.data(), gotHeads.data(), gotTails.data(),
                                   leavingHeads.data(), incoming.data(), partners.data());
    EXPECT_EQ(gotSums, expectedSums);
    EXPECT_EQ(gotHeads, expectedHeads);
    EXPECT_EQ(gotTails, expectedTails);
  });
}

TEST(BeatVectorKernelsTest, KernelResponsesSumEachKernelOverItsLength) {
  Random random;
  // Lengths on both sides of the vector widths, in groups of four of unequal length.
  const int lengths[kKernels] = {113, 1, 8, 9, 16, 17, 15, 7, 128, 127, 64, 2, 24, 25, 3, 40};
  // Because the array is static it starts zeroed, so entries past each kernel's length stay 0.
  static int16_t bank[kKernels][kCapacity] = {};
  for (int k = 0; k < kKernels; ++k) {
    for (int j = 0; j < lengths[k]; ++j) bank[k][j] = static_cast<int16_t>(random.between(-4095, 4095));
  }
  std::vector<int16_t> values(kCapacity);
  for (auto& v : values) v = static_cast<int16_t>(random.between(-576, 575));
  int32_t expected[kKernels];
  for (int k = 0; k < kKernels; ++k) {
    expected[k] = 0;
    for (int j = 0; j < lengths[k]; ++j) expected[k] += values[j] * bank[k][j];
  }
  withBothVectorWidths([&] {
    int32_t got[kKernels];
    beat_vectors::kernelResponses(values.data(), bank, lengths, got);
    for (int k = 0; k < kKernels; ++k) EXPECT_EQ(got[k], expected[k]) << "kernel " << k;
  });
}

TEST(BeatVectorKernelsTest, LargestIsFoundWhereverItIs) {
  struct Case {
    const char* name;
    int where;  // -1: every value below the floor
    int32_t floor;
  };
  const Case cases[] = {
      {"first", 0, 0},     {"in a vector", 700, 0},    {"in the plain tail", kLags - 1, 0},
      {"below the floor", -1, 0}, {"negative floor", -1, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> values(kLags);
    // Every value is between -1000 and -904, below both floors (0 and -5). So without the planted
    // maximum, the expected result is the floor itself.
    for (int k = 0; k < kLags; ++k) values[k] = -1000 + k % 97;
    if (c.where >= 0) values[static_cast<size_t>(c.where)] = std::numeric_limits<int32_t>::max();
    const int32_t expected = c.where >= 0 ? std::numeric_limits<int32_t>::max() : c.floor;
    withBothVectorWidths([&] { EXPECT_EQ(beat_vectors::largestOf(values.data(), c.floor), expected); });
  }
}

TEST(BeatVectorKernelsTest, CloseWeightsCountOnlyLaterSlotsStrictlyWithinTheDistance) {
  // Tempos exactly 2 apart are not close; 2 minus the least step is; a NaN never is.
  std::vector<double> tempos(kSlots);
  std::vector<int64_t> weights(kSlots);
  const double pattern[] = {120.0, 122.0, std::nextafter(122.0, 0.0), 118.5,
                            std::nan(""), 0.0, 999.9, 121.999};
  for (int i = 0; i < kSlots; ++i) {
    // Slots in odd groups of eight are raised by 0.25, so pairs across groups fall on both sides
    // of the distance. For example, 122.0 and 120.25 differ by 1.75, which counts as close.
    tempos[i] = pattern[i % 8] + (i / 8 % 2 == 0 ? 0.0 : 0.25);
    // Each weight is over 2^33, so the sums only come out right if they are added in 64 bits.
    weights[i] = (int64_t{1} << 33) + i * 7;
  }
  std::vector<int64_t> expected(kSlots);
  for (int i = 0; i < kSlots; ++i) {
    expected[i] = weights[i];
    for (int j = i + 1; j < kSlots; ++j) {
      // A NaN on either side makes the difference NaN, and a comparison with NaN is false, so that
      // slot is never added.
      if (std::fabs(tempos[j] - tempos[i]) < 2.0) expected[i] += weights[j];
    }
  }
  withBothVectorWidths([&] {
    std::vector<int64_t> got(kSlots);
    beat_vectors::laterCloseWeights(tempos.data(), weights.data(), 2.0, got.data());
    EXPECT_EQ(got, expected);
  });
}

}  // namespace
}  // namespace mixotron
