#include "mixer/deck/beat_vector_kernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#define MIXOTRON_BEAT_SSE2 1
#endif
#if defined(MIXOTRON_BEAT_SSE2) && (defined(__x86_64__) || defined(__i386__)) && \
    (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define MIXOTRON_BEAT_AVX2 1
#endif

namespace mixotron::beat_vectors {

namespace {

constexpr int kBlockValues = BeatAnalyzer::kEnvelopesPerBlock;
constexpr int kLags = BeatAnalyzer::kCorrelationCount;
constexpr int kKernels = BeatAnalyzer::kKernelCount;

// The sums stay far inside 32 bits: no envelope value exceeds 576 in magnitude,
// no coefficient reaches 1000 and no run is longer than 128 values. The plain loop
// vectorises where the compiler sees a whole number of vectors.
int32_t dot(const int16_t* a, const int16_t* b, int count) {
  int32_t sum = 0;
  for (int i = 0; i < count; ++i) sum += static_cast<int32_t>(a[i]) * static_cast<int32_t>(b[i]);
  return sum;
}

int roundUpTo(int multiple, int count) { return (count + multiple - 1) / multiple * multiple; }

// The longest of kernels k .. k + 3.
inline int longestOfFour(const int* lengths, int k) {
  const int first = lengths[k] > lengths[k + 1] ? lengths[k] : lengths[k + 1];
  const int second = lengths[k + 2] > lengths[k + 3] ? lengths[k + 2] : lengths[k + 3];
  return first > second ? first : second;
}

#if defined(MIXOTRON_BEAT_SSE2)

inline __m128i load8(const int16_t* values) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(values));
}
inline __m128i load4(const int32_t* values) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(values));
}
inline void store4(int32_t* out, __m128i values) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), values);
}

// The four 32-bit lane sums of v0..v3, as the lanes of one vector.
inline __m128i laneSums(__m128i v0, __m128i v1, __m128i v2, __m128i v3) {
  const __m128i a = _mm_add_epi32(_mm_unpacklo_epi32(v0, v1), _mm_unpackhi_epi32(v0, v1));
  const __m128i b = _mm_add_epi32(_mm_unpacklo_epi32(v2, v3), _mm_unpackhi_epi32(v2, v3));
  return _mm_add_epi32(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
}

// The products of the tail values (a1..a3) with their partners from `p` + 8 on,
// in four lane sums.
inline __m128i tailProducts(__m128i a1, __m128i a2, __m128i a3, const int16_t* p) {
  return _mm_add_epi32(
      _mm_add_epi32(_mm_madd_epi16(a1, load8(p + 8)), _mm_madd_epi16(a2, load8(p + 16))),
      _mm_madd_epi16(a3, load8(p + 24)));
}

// Lags k .. k + 3 from the four lags' heads and tails.
inline void updateFourLags(int k, __m128i head, __m128i tail, int32_t* sums, int32_t* headRow,
                           int32_t* tailRow, const int32_t* leavingHeads) {
  const __m128i leaving = _mm_add_epi32(load4(tailRow + k), load4(leavingHeads + k));
  store4(sums + k,
         _mm_sub_epi32(_mm_add_epi32(load4(sums + k), _mm_add_epi32(head, tail)), leaving));
  store4(headRow + k, head);
  store4(tailRow + k, tail);
}

// Four lags at a time: the block's 32 values stay in registers, and the lane sums
// of four lags are added up together. Returns the first lag index left to do.
int slideSse2(int32_t* sums, int32_t* headRow, int32_t* tailRow, const int32_t* leavingHeads,
              const int16_t* incoming, const int16_t* partners) {
  const __m128i a0 = load8(incoming);
  const __m128i a1 = load8(incoming + 8);
  const __m128i a2 = load8(incoming + 16);
  const __m128i a3 = load8(incoming + 24);
  int k = 0;
  for (; k + 4 <= kLags; k += 4) {
    // Named rather than in arrays, so that they stay in registers.
    const int16_t* p = partners + k;
    const __m128i head = laneSums(_mm_madd_epi16(a0, load8(p)), _mm_madd_epi16(a0, load8(p + 1)),
                                  _mm_madd_epi16(a0, load8(p + 2)), _mm_madd_epi16(a0, load8(p + 3)));
    const __m128i tail = laneSums(tailProducts(a1, a2, a3, p), tailProducts(a1, a2, a3, p + 1),
                                  tailProducts(a1, a2, a3, p + 2), tailProducts(a1, a2, a3, p + 3));
    updateFourLags(k, head, tail, sums, headRow, tailRow, leavingHeads);
  }
  return k;
}

// Four kernels at a time over the longest one's length: each run of values is
// loaded once for the four, and the zeros beyond a kernel's length add nothing.
void kernelResponsesSse2(const int16_t* values,
                         const int16_t (*bank)[BeatAnalyzer::kKernelCapacity], const int* lengths,
                         int32_t* out) {
  for (int k = 0; k < kKernels; k += 4) {
    const int length = roundUpTo(8, longestOfFour(lengths, k));
    __m128i sum0 = _mm_setzero_si128();
    __m128i sum1 = _mm_setzero_si128();
    __m128i sum2 = _mm_setzero_si128();
    __m128i sum3 = _mm_setzero_si128();
    for (int i = 0; i < length; i += 8) {
      const __m128i x = load8(values + i);
      sum0 = _mm_add_epi32(sum0, _mm_madd_epi16(x, load8(bank[k] + i)));
      sum1 = _mm_add_epi32(sum1, _mm_madd_epi16(x, load8(bank[k + 1] + i)));
      sum2 = _mm_add_epi32(sum2, _mm_madd_epi16(x, load8(bank[k + 2] + i)));
      sum3 = _mm_add_epi32(sum3, _mm_madd_epi16(x, load8(bank[k + 3] + i)));
    }
    store4(out + k, laneSums(sum0, sum1, sum2, sum3));
  }
}

// Lane by lane the larger of two vectors of 32-bit integers.
inline __m128i larger(__m128i a, __m128i b) {
  const __m128i greater = _mm_cmpgt_epi32(a, b);
  return _mm_or_si128(_mm_and_si128(greater, a), _mm_andnot_si128(greater, b));
}

#endif  // MIXOTRON_BEAT_SSE2

std::atomic<bool> wideVectorsAllowed{true};

#if defined(MIXOTRON_BEAT_AVX2)

bool hasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has && wideVectorsAllowed.load(std::memory_order_relaxed);
}

[[gnu::target("avx2")]] inline __m256i load16(const int16_t* values) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values));
}

// laneSums on each 128-bit half: the low half of the result holds the sums of the
// low halves of v0..v3, the high half those of the high halves.
[[gnu::target("avx2")]] inline __m256i halfLaneSums(__m256i v0, __m256i v1, __m256i v2,
                                                    __m256i v3) {
  const __m256i a = _mm256_add_epi32(_mm256_unpacklo_epi32(v0, v1), _mm256_unpackhi_epi32(v0, v1));
  const __m256i b = _mm256_add_epi32(_mm256_unpacklo_epi32(v2, v3), _mm256_unpackhi_epi32(v2, v3));
  return _mm256_add_epi32(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b));
}

[[gnu::target("avx2")]] inline __m128i sumOfHalves(__m256i v) {
  return _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

// As slideSse2, sixteen values to a register: the products of values 0..15 give
// the head in their low half and part of the tail in their high half.
[[gnu::target("avx2")]] int slideAvx2(int32_t* sums, int32_t* headRow, int32_t* tailRow,
                                      const int32_t* leavingHeads, const int16_t* incoming,
                                      const int16_t* partners) {
  const __m256i a01 = load16(incoming);
  const __m256i a23 = load16(incoming + 16);
  int k = 0;
  for (; k + 4 <= kLags; k += 4) {
    const int16_t* p = partners + k;
    const __m256i front = halfLaneSums(
        _mm256_madd_epi16(a01, load16(p)), _mm256_madd_epi16(a01, load16(p + 1)),
        _mm256_madd_epi16(a01, load16(p + 2)), _mm256_madd_epi16(a01, load16(p + 3)));
    const __m256i back = halfLaneSums(
        _mm256_madd_epi16(a23, load16(p + 16)), _mm256_madd_epi16(a23, load16(p + 17)),
        _mm256_madd_epi16(a23, load16(p + 18)), _mm256_madd_epi16(a23, load16(p + 19)));
    const __m128i head = _mm256_castsi256_si128(front);
    const __m128i tail = _mm_add_epi32(_mm256_extracti128_si256(front, 1), sumOfHalves(back));
    updateFourLags(k, head, tail, sums, headRow, tailRow, leavingHeads);
  }
  return k;
}

[[gnu::target("avx2")]] void kernelResponsesAvx2(
    const int16_t* values, const int16_t (*bank)[BeatAnalyzer::kKernelCapacity],
    const int* lengths, int32_t* out) {
  for (int k = 0; k < kKernels; k += 4) {
    const int length = roundUpTo(16, longestOfFour(lengths, k));
    __m256i sum0 = _mm256_setzero_si256();
    __m256i sum1 = _mm256_setzero_si256();
    __m256i sum2 = _mm256_setzero_si256();
    __m256i sum3 = _mm256_setzero_si256();
    for (int i = 0; i < length; i += 16) {
      const __m256i x = load16(values + i);
      sum0 = _mm256_add_epi32(sum0, _mm256_madd_epi16(x, load16(bank[k] + i)));
      sum1 = _mm256_add_epi32(sum1, _mm256_madd_epi16(x, load16(bank[k + 1] + i)));
      sum2 = _mm256_add_epi32(sum2, _mm256_madd_epi16(x, load16(bank[k + 2] + i)));
      sum3 = _mm256_add_epi32(sum3, _mm256_madd_epi16(x, load16(bank[k + 3] + i)));
    }
    store4(out + k, sumOfHalves(halfLaneSums(sum0, sum1, sum2, sum3)));
  }
}

#endif  // MIXOTRON_BEAT_AVX2

}  // namespace

static_assert(kBlockValues == 32 && kHeadValues == 8, "the vector paths split blocks 8 + 24");

void setWideVectorsAllowed(bool allowed) {
  wideVectorsAllowed.store(allowed, std::memory_order_relaxed);
}
static_assert(kLags % 4 == 2, "two lags are left to the plain loop");
static_assert(kKernels % 4 == 0 && BeatAnalyzer::kKernelCapacity % 16 == 0);

// Kept out of line (and in a file of its own) on purpose. When this loop can see
// the sums and the envelope as members of one object (written in a member
// function, or inlined into one), GCC 12 at -O1 to -O3 addresses both from one
// induction variable, in a form that its pure-function analysis then takes for a
// null dereference: the function is deemed free of side effects and its call
// deleted, so the sums never change. The correlation test in tests/beat catches a
// return.
[[gnu::noinline]] void slideCorrelation(int32_t* sums, int32_t* headRow, int32_t* tailRow,
                                        const int32_t* leavingHeads, const int16_t* incoming,
                                        const int16_t* partners) {
  int k = 0;
#if defined(MIXOTRON_BEAT_AVX2)
  if (hasAvx2()) {
    k = slideAvx2(sums, headRow, tailRow, leavingHeads, incoming, partners);
  } else {
    k = slideSse2(sums, headRow, tailRow, leavingHeads, incoming, partners);
  }
#elif defined(MIXOTRON_BEAT_SSE2)
  k = slideSse2(sums, headRow, tailRow, leavingHeads, incoming, partners);
#endif
  constexpr int kTailValues = kBlockValues - kHeadValues;
  for (; k < kLags; ++k) {
    const int32_t head = dot(incoming, partners + k, kHeadValues);
    const int32_t tail = dot(incoming + kHeadValues, partners + kHeadValues + k, kTailValues);
    sums[k] += head + tail - tailRow[k] - leavingHeads[k];
    headRow[k] = head;
    tailRow[k] = tail;
  }
}

void kernelResponses(const int16_t* values,
                     const int16_t (*bank)[BeatAnalyzer::kKernelCapacity], const int* lengths,
                     int32_t out[BeatAnalyzer::kKernelCount]) {
#if defined(MIXOTRON_BEAT_AVX2)
  if (hasAvx2()) {
    kernelResponsesAvx2(values, bank, lengths, out);
    return;
  }
#endif
#if defined(MIXOTRON_BEAT_SSE2)
  kernelResponsesSse2(values, bank, lengths, out);
#else
  for (int k = 0; k < kKernels; ++k) out[k] = dot(values, bank[k], roundUpTo(8, lengths[k]));
#endif
}

int32_t largestOf(const int32_t* values, int32_t floor) {
  int k = 0;
  int32_t largest = floor;
#if defined(MIXOTRON_BEAT_SSE2)
  // Four running maxima, so that the compares do not wait on each other.
  __m128i most0 = _mm_set1_epi32(floor);
  __m128i most1 = most0;
  __m128i most2 = most0;
  __m128i most3 = most0;
  for (; k + 16 <= kLags; k += 16) {
    most0 = larger(most0, load4(values + k));
    most1 = larger(most1, load4(values + k + 4));
    most2 = larger(most2, load4(values + k + 8));
    most3 = larger(most3, load4(values + k + 12));
  }
  alignas(16) int32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes),
                  larger(larger(most0, most1), larger(most2, most3)));
  for (const int32_t lane : lanes) largest = std::max(largest, lane);
#endif
  for (; k < kLags; ++k) largest = std::max(largest, values[k]);
  return largest;
}

namespace {

// The sum of weights[j] over j = from .. kCandidateCount - 1 where
// |tempos[j] - tempo| < `near`.
int64_t weightNear(const double* tempos, const int64_t* weights, int from, double tempo,
                   double near) {
  int64_t sum = 0;
  int j = from;
#if defined(MIXOTRON_BEAT_SSE2)
  // Two slots at a time from an even one: the compare gives a mask of all ones
  // for a close tempo (never for a NaN), which picks its weight.
  if (j % 2 != 0 && j < BeatAnalyzer::kCandidateCount) {
    if (std::fabs(tempos[j] - tempo) < near) sum += weights[j];
    ++j;
  }
  const __m128d centre = _mm_set1_pd(tempo);
  const __m128d limit = _mm_set1_pd(near);
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  __m128i sums = _mm_setzero_si128();
  for (; j + 2 <= BeatAnalyzer::kCandidateCount; j += 2) {
    const __m128d distance = _mm_and_pd(_mm_sub_pd(_mm_loadu_pd(tempos + j), centre), magnitude);
    const __m128i close = _mm_castpd_si128(_mm_cmplt_pd(distance, limit));
    sums = _mm_add_epi64(
        sums, _mm_and_si128(close, _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + j))));
  }
  alignas(16) int64_t lanes[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums);
  sum += lanes[0] + lanes[1];
#endif
  for (; j < BeatAnalyzer::kCandidateCount; ++j) {
    if (std::fabs(tempos[j] - tempo) < near) sum += weights[j];
  }
  return sum;
}

}  // namespace

void laterCloseWeights(const double* tempos, const int64_t* weights, double near,
                       int64_t* scores) {
  for (int i = 0; i < BeatAnalyzer::kCandidateCount; ++i) {
    scores[i] = weights[i] + weightNear(tempos, weights, i + 1, tempos[i], near);
  }
}

}  // namespace mixotron::beat_vectors
