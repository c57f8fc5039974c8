#pragma once

// The integer vector work of the in-play beat analysis (beat_analyzer.h): the
// sliding correlation of the envelope, the responses of the optimized detector's
// filters, the strongest correlation and the weights of close tempos. Each gives
// exactly what its plain loop gives (integer sums in another order are the same
// integers); on x86 the work runs four or eight lanes at a time, with AVX2 where
// the processor has it (chosen once, at the first call) and SSE2 otherwise.

#include <cstdint>

#include "mixer/deck/beat_analyzer.h"

namespace mixotron::beat_vectors {

// Values of a block whose products leave the correlation window with the tail of
// an earlier block (see slideCorrelation).
inline constexpr int kHeadValues =
    BeatAnalyzer::kEnvelopesPerBlock - BeatAnalyzer::kCorrelationWindow % BeatAnalyzer::kEnvelopesPerBlock;

// For k = 0 .. kCorrelationCount - 1, with the block's values x[g] = incoming[g]
// and their partners at lag 1800 - k, y[g] = partners[k + g]:
//   head = sum of x[g] y[g] over g < kHeadValues, tail = over the rest;
//   sums[k] += head + tail - tailRow[k] - leavingHeads[k];
//   headRow[k] = head; tailRow[k] = tail.
// No sum may leave 32 bits (the caller's bounds make sure of it).
void slideCorrelation(int32_t* sums, int32_t* headRow, int32_t* tailRow,
                      const int32_t* leavingHeads, const int16_t* incoming,
                      const int16_t* partners);

// out[k] = the sum of values[j] * bank[k][j] over j < lengths[k], for the
// kKernelCount kernels. Each kernel must be zero from its length up to
// kKernelCapacity, and `values` readable for kKernelCapacity values.
void kernelResponses(const int16_t* values,
                     const int16_t (*bank)[BeatAnalyzer::kKernelCapacity], const int* lengths,
                     int32_t out[BeatAnalyzer::kKernelCount]);

// Whether the AVX2 paths may run where the processor has them (the default); off,
// the SSE2 paths run instead, so that tests can check both on one machine.
void setWideVectorsAllowed(bool allowed);

// The largest of the kCorrelationCount `values` and `floor`.
int32_t largestOf(const int32_t* values, int32_t floor);

// For each of the kCandidateCount slots i: scores[i] = weights[i] plus the sum of
// weights[j] over the later slots j whose |tempos[j] - tempos[i]| < `near`.
void laterCloseWeights(const double* tempos, const int64_t* weights, double near,
                       int64_t* scores);

}  // namespace mixotron::beat_vectors
