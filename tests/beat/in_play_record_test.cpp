// The in-play detector's results, bit for bit: the record it leaves after whole
// files (through the decoder, as mixotron-analyze --in-play runs it) and a trace of
// everything it shows block by block on a long generated track. The expected
// values were taken from the detector as first built; any change to the decoder,
// the envelope, the filters, the correlation or the tempo steps that alters a
// single bit shows here.
#include "mixer/deck/beat_analyzer.h"
#include "mixer/deck/beat_vector_kernels.h"
#include "mixer/deck/offline_analysis.h"

#include "tests/fixtures/fixture_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace mixotron {
namespace {

using testing::fixturePath;

// A record with its floats as bit patterns, so that a table states them exactly.
struct RecordBits {
  uint32_t bpm;
  uint32_t startPoint;
  uint32_t endPoint;
  int32_t startPeak;
  int32_t endPeak;
  int32_t bpmConfidence;
  int32_t peakMax;

  static RecordBits of(const TrackInfo& info) {
    return {std::bit_cast<uint32_t>(info.bpm),
            std::bit_cast<uint32_t>(info.startPoint),
            std::bit_cast<uint32_t>(info.endPoint),
            info.startPeak,
            info.endPeak,
            info.bpmConfidence,
            info.peakMax};
  }
  bool operator==(const RecordBits&) const = default;

  // As a table row, so that a deliberate change can be recorded again.
  std::string row() const {
    char text[160];
    std::snprintf(text, sizeof text, "{0x%08" PRIx32 "u, 0x%08" PRIx32 "u, 0x%08" PRIx32
                  "u, %" PRId32 ", %" PRId32 ", %" PRId32 ", %" PRId32 "}",
                  bpm, startPoint, endPoint, startPeak, endPeak, bpmConfidence, peakMax);
    return text;
  }
};

struct FileCase {
  const char* file;
  bool optimized;
  RecordBits expected;
};

void PrintTo(const FileCase& c, std::ostream* out) {
  *out << c.file << (c.optimized ? " optimized" : " standard");
}

class InPlayFileRecordTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(InPlayFileRecordTest, RecordIsTheOneFirstMeasured) {
  const FileCase& c = GetParam();
  const OfflineAnalysis result =
      analyzeTrack(fixturePath(c.file).string(), TrackInfo{}, c.optimized, TempoRange{});
  ASSERT_TRUE(result.opened) << result.error;
  const RecordBits got = RecordBits::of(result.info);
  EXPECT_EQ(got, c.expected) << "measured " << got.row();
  // Nothing but the measured fields changes.
  TrackInfo rest = result.info;
  rest.bpm = rest.startPoint = rest.endPoint = 0.0f;
  rest.startPeak = rest.endPeak = rest.bpmConfidence = 0;
  rest.peakMax = 1;
  EXPECT_EQ(rest, TrackInfo{});
}

// Every MP3 fixture: the 44100 Hz files go straight from libmpg123 into the
// blocks, the others through the resampling pipeline, the mono one is widened.
const FileCase kFileCases[] = {
    {"beat_120bpm.mp3", false, {0x42effea8u, 0x3ca07f0fu, 0x3f7a7f33u, 1097488, 1297656, 900, 1505552}},
    {"beat_120bpm.mp3", true, {0x42effea8u, 0x3d2969adu, 0x3f7a7f33u, 2944364, 1827124, 900, 3108746}},
    {"beat_126bpm.mp3", false, {0x42fc0367u, 0x3c98cae1u, 0x3f7ad0cdu, 1585950, 1229199, 894, 2121293}},
    {"beat_126bpm.mp3", true, {0x42fc0367u, 0x3d72aba2u, 0x3f7ad0cdu, 4391067, 3673787, 894, 4431015}},
    {"beat_short_a.mp3", false, {0x42eff4a3u, 0x3d629543u, 0x3f70be97u, 1558771, 1487190, 307, 2102369}},
    {"beat_short_a.mp3", true, {0x42eff4a3u, 0x3def2bc6u, 0x3f70be97u, 4173194, 2878116, 307, 4405151}},
    {"beat_short_b.mp3", false, {0x42f7f5acu, 0x3d5d2011u, 0x3f70a2e6u, 1486154, 1735032, 297, 2122632}},
    {"beat_short_b.mp3", true, {0x42f7f5acu, 0x3e32d9f0u, 0x3f70a2e6u, 4385276, 2478322, 297, 4456689}},
    {"beat_short_c.mp3", false, {0x42fc09c5u, 0x3d543639u, 0x3f711430u, 1585950, 1504976, 311, 2121293}},
    {"beat_short_c.mp3", true, {0x42fc09c5u, 0x3e28856au, 0x3f71dbebu, 4391067, 3208565, 311, 4412328}},
    {"set_120bpm.mp3", false, {0x42effd43u, 0x3c4b1033u, 0x3f7ca8ffu, 1256231, 967200, 1513, 1835409}},
    {"set_120bpm.mp3", true, {0x42effd43u, 0x3cd06834u, 0x3f7ca8ffu, 3513323, 2726958, 1513, 3615203}},
    {"set_124bpm.mp3", false, {0x42f7f4f7u, 0x3c3fa030u, 0x3f7cac55u, 1288521, 991577, 1520, 1768589}},
    {"set_124bpm.mp3", true, {0x42f7f4f7u, 0x3cc4f2dcu, 0x3f7cd6eau, 3343614, 2038872, 1520, 3584013}},
    {"set_126bpm.mp3", false, {0x42fc03e5u, 0x3c406030u, 0x3f7cd3bfu, 1292464, 982303, 1514, 1816449}},
    {"set_126bpm.mp3", true, {0x42fc03e5u, 0x3cc5b831u, 0x3f7cd3bfu, 3416077, 2456589, 1514, 3594702}},
    {"silence.mp3", false, {0x00000000u, 0x00000000u, 0x00000000u, 0, 0, 0, 1}},
    {"silence.mp3", true, {0x00000000u, 0x00000000u, 0x00000000u, 0, 0, 0, 1}},
    {"tone_11k_mpeg25.mp3", false, {0x43160000u, 0x3f782d69u, 0x3f79a9d9u, 31876, 31050, 62, 37163}},
    {"tone_11k_mpeg25.mp3", true, {0x43160000u, 0x3e26713bu, 0x3f7b264au, 170123, 87851, 62, 174998}},
    {"tone_22k_mpeg2.mp3", false, {0x43160000u, 0x3f782cc5u, 0x3f79a934u, 31455, 31619, 40, 36413}},
    {"tone_22k_mpeg2.mp3", true, {0x43160000u, 0x3e2670cdu, 0x3f7b25a4u, 171094, 87266, 40, 174413}},
    {"tone_32k.mp3", false, {0x43160000u, 0x3f782cc5u, 0x3f79a934u, 31108, 31546, 68, 35513}},
    {"tone_32k.mp3", true, {0x43160000u, 0x3e2670cdu, 0x3f7b25a4u, 171094, 87266, 68, 174413}},
    {"tone_48k.mp3", false, {0x4300924bu, 0x3f782cc5u, 0x3f79a934u, 31397, 31616, 34, 36473}},
    {"tone_48k.mp3", true, {0x4300924bu, 0x3e2670cdu, 0x3f7b25a4u, 171094, 87266, 34, 174413}},
    {"tone_mono_44k.mp3", false, {0x43160000u, 0x00000000u, 0x00000000u, 0, 40663, 27, 46393}},
    {"tone_mono_44k.mp3", true, {0x43160000u, 0x3e55febfu, 0x3f78631eu, 205997, 209837, 27, 220449}},
    {"tone_stereo_44k.mp3", false, {0x43160000u, 0x3f782cc5u, 0x3f79a934u, 31144, 31720, 64, 35880}},
    {"tone_stereo_44k.mp3", true, {0x43160000u, 0x3e2670cdu, 0x3f7b25a4u, 171094, 87266, 64, 174413}},
    {"vbr_no_header.mp3", false, {0x43160000u, 0x3f147ae1u, 0x3f78d4feu, 334553, 245844, 69, 443366}},
    {"vbr_no_header.mp3", true, {0x43160000u, 0x3f010625u, 0x3f7be76du, 320539, 255283, 69, 452806}},
    {"vbr_stereo.mp3", false, {0x42918427u, 0x3f06c698u, 0x3f78f99eu, 307027, 230728, 62, 440332}},
    {"vbr_stereo.mp3", true, {0x42918427u, 0x3f06c698u, 0x3f7c0fc1u, 396097, 253431, 62, 493093}},
    {"with_id3.mp3", false, {0x43160000u, 0x3f782cc5u, 0x3f79a934u, 31144, 31720, 64, 35880}},
    {"with_id3.mp3", true, {0x43160000u, 0x3e2670cdu, 0x3f7b25a4u, 171094, 87266, 64, 174413}},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, InPlayFileRecordTest, ::testing::ValuesIn(kFileCases));

// A stored record to continue from, as a deck loads a track it has played before.
TEST(InPlayRecordTest, ContinuesFromAStoredRecord) {
  TrackInfo stored;
  stored.bpm = 125.5f;
  stored.startPoint = 0.3f;
  stored.endPoint = 0.6f;
  stored.startPeak = 900000;
  stored.endPeak = 800000;
  stored.bpmConfidence = 40;
  stored.peakMax = 4000000;
  const OfflineAnalysis result =
      analyzeTrack(fixturePath("set_126bpm.mp3").string(), stored, true, TempoRange{70});
  ASSERT_TRUE(result.opened) << result.error;
  const RecordBits expected{0x42fc03e5u, 0x3c35b02du, 0x3f7cd3bfu, 2916478, 2456589, 1514, 4000000};
  const RecordBits got = RecordBits::of(result.info);
  EXPECT_EQ(got, expected) << "measured " << got.row();
}

// --- A long generated track, fed block by block ---------------------------------

// Integer-only synthesis, so the audio is the same on every build: a 31-bit
// linear congruential noise, triangle waves and linear decays.
class Synth {
 public:
  int32_t noise() {
    seed_ = seed_ * 1103515245u + 12345u;
    return static_cast<int32_t>((seed_ >> 8) & 0xFFFF) - 32768;
  }

 private:
  uint32_t seed_ = 2024;
};

// Triangle wave of `period` frames, -amplitude..amplitude.
int32_t triangle(int64_t frame, int64_t period, int32_t amplitude) {
  const int64_t phase = frame % period;
  const int64_t half = period / 2;
  const int64_t ramp = phase < half ? phase : period - phase;
  return static_cast<int32_t>((4 * ramp * amplitude) / period - amplitude);
}

// One section: a kick every `beatFrames` (falling-pitch triangle, linear decay),
// a noise snare on the off beat when `snare`, hats of noise every half beat
// when `hats`, over a bass line; `gain` in 1/16ths.
struct Section {
  int seconds;
  int64_t beatFrames;  // 0: no beat
  bool snare;
  bool hats;
  int gain;
};

std::vector<int16_t> generatedTrack() {
  // 128 BPM four-on-the-floor, a quiet break, a swung 94 BPM, silence, 174 BPM
  // drum and bass, and a slow 68 BPM end: tempo changes, breaks and silence.
  const Section sections[] = {
      {50, 20672, false, true, 16}, {15, 0, false, false, 4},   {45, 28149, true, true, 14},
      {10, 0, false, false, 0},     {40, 15207, true, true, 16}, {30, 38912, true, false, 12},
  };
  // Phases are counted rather than divided out: the test runs unoptimised under
  // the sanitizers.
  constexpr int64_t kBassPeriod = 400;
  int32_t bass[kBassPeriod];
  for (int64_t i = 0; i < kBassPeriod; ++i) bass[i] = triangle(i, kBassPeriod, 1500);
  int totalSeconds = 0;
  for (const Section& section : sections) totalSeconds += section.seconds;
  std::vector<int16_t> audio(static_cast<size_t>(totalSeconds) * 44100 * 2);
  Synth synth;
  size_t out = 0;
  int64_t bassPhase = 0;
  for (const Section& section : sections) {
    const int64_t beat = section.beatFrames;
    int64_t inBeat = 0;                          // t % beat
    int64_t beatIndex = 0;                       // t / beat
    int64_t offBeat = beat > 0 ? beat / 2 : 0;   // (t + beat / 2) % beat
    int64_t halfBeatPhase = 0;                   // (2 t) % beat
    for (int64_t t = 0; t < int64_t{section.seconds} * 44100; ++t) {
      int32_t sample = bass[bassPhase];
      if (beat > 0) {
        const int64_t kickLength = 6000;
        if (inBeat < kickLength) {
          const int64_t period = 500 + inBeat / 20;
          sample += static_cast<int32_t>(triangle(inBeat, period, 20000) * (kickLength - inBeat) /
                                         kickLength);
        }
        if (section.snare && beatIndex % 2 == 1 && offBeat < 4000) {
          sample += synth.noise() * static_cast<int32_t>(4000 - offBeat) / 16000;
        }
        if (section.hats && halfBeatPhase < 1200) sample += synth.noise() / 8;
        if (++inBeat == beat) {
          inBeat = 0;
          ++beatIndex;
        }
        if (++offBeat == beat) offBeat = 0;
        halfBeatPhase += 2;
        if (halfBeatPhase >= beat) halfBeatPhase -= beat;
      }
      sample = sample * section.gain / 16;
      audio[out++] = static_cast<int16_t>(std::clamp(sample, -32768, 32767));
      audio[out++] = static_cast<int16_t>(std::clamp(sample + synth.noise() / 64, -32768, 32767));
      if (++bassPhase == kBassPeriod) bassPhase = 0;
    }
  }
  audio.resize(audio.size() / BeatAnalyzer::kBlockSamples * BeatAnalyzer::kBlockSamples);
  return audio;
}

class RecordingDeck : public BeatAnalyzerOwner {
 public:
  bool optimized = false;
  TempoRange range;
  float positions[128] = {};

  bool isDecoding() const override { return true; }
  float blockPosition(int block) const override { return positions[block]; }
  bool optimizedBeatDetection() const override { return optimized; }
  TempoRange tempoRange() const override { return range; }
};

// FNV-1a over 32-bit words.
class Trace {
 public:
  void add(uint32_t word) {
    for (int i = 0; i < 4; ++i) {
      hash_ ^= (word >> (8 * i)) & 0xFF;
      hash_ *= 1099511628211ull;
    }
  }
  void add(float value) { add(std::bit_cast<uint32_t>(value)); }
  void add(int32_t value) { add(static_cast<uint32_t>(value)); }
  uint64_t hash() const { return hash_; }

 private:
  uint64_t hash_ = 14695981039346656037ull;
};

struct TraceCase {
  bool optimized;
  int32_t range;
  bool wideVectors;  // false: the SSE2 paths even where AVX2 is there
  uint64_t expectedTrace;
  RecordBits expected;
};

std::string nameOf(const TraceCase& c) {
  return std::string(c.optimized ? "optimized" : "standard") + " range " +
         std::to_string(c.range) + (c.wideVectors ? "" : " without AVX2");
}

// Allows the AVX2 paths again when a case ends, whatever happened in it.
struct WideVectorsChoice {
  explicit WideVectorsChoice(bool allowed) { beat_vectors::setWideVectorsAllowed(allowed); }
  ~WideVectorsChoice() { beat_vectors::setWideVectorsAllowed(true); }
  WideVectorsChoice(const WideVectorsChoice&) = delete;
  WideVectorsChoice& operator=(const WideVectorsChoice&) = delete;
};

const TraceCase kTraceCases[] = {
    {false, 0, true, 0xe8e321a4b92febd4u,
     {0x42fff364u, 0x3be5c6e8u, 0x3f7ebb9cu, 1947176, 1073819, 2004, 1947176}},
    {true, 0, true, 0xa9a3ecf1c01baa13u,
     {0x42fff364u, 0x3b9db0aau, 0x3f7ecda1u, 959254, 759137, 2004, 1236088}},
    {true, 60, true, 0x8d295722a9bb6b48u,
     {0x427ff364u, 0x3b9db0aau, 0x3f7ecda1u, 959254, 759137, 2004, 1236088}},
    {false, 0, false, 0xe8e321a4b92febd4u,
     {0x42fff364u, 0x3be5c6e8u, 0x3f7ebb9cu, 1947176, 1073819, 2004, 1947176}},
    {true, 0, false, 0xa9a3ecf1c01baa13u,
     {0x42fff364u, 0x3b9db0aau, 0x3f7ecda1u, 959254, 759137, 2004, 1236088}},
};

// Every block of the track through a fresh analyzer, hashing all it shows.
void checkTrace(const std::vector<int16_t>& audio, const TraceCase& c) {
  SCOPED_TRACE(nameOf(c));
  const WideVectorsChoice vectors(c.wideVectors);
  RecordingDeck deck;
  deck.optimized = c.optimized;
  deck.range = TempoRange{c.range};
  auto analyzer = std::make_unique<BeatAnalyzer>(deck);
  const size_t blocks = audio.size() / BeatAnalyzer::kBlockSamples;
  constexpr int kRingBlocks = BeatAnalyzer::kRingFrames / BeatAnalyzer::kBlockFrames;
  Trace trace;
  for (size_t block = 0; block < blocks; ++block) {
    const int slot = static_cast<int>(block % kRingBlocks);
    deck.positions[slot] = static_cast<float>(block) / static_cast<float>(blocks);
    analyzer->feed(audio.data() + block * BeatAnalyzer::kBlockSamples);
    trace.add(analyzer->localBpm());
    trace.add(analyzer->lastCandidate());
    const TrackInfo info = analyzer->trackInfo().snapshot();
    trace.add(info.bpm);
    trace.add(info.bpmConfidence);
    trace.add(info.peakMax);
    trace.add(info.startPoint);
    trace.add(info.endPoint);
    if (block % 16 == 15) {
      // What the screens draw from the onsets, from the block just fed.
      const int playPos = slot * BeatAnalyzer::kBlockFrames;
      int strip[BeatAnalyzer::kSummaryLength];
      analyzer->waveSummary(playPos, BeatAnalyzer::kPitchUnit, strip);
      for (const int level : strip) trace.add(static_cast<int32_t>(level));
      trace.add(static_cast<int32_t>(analyzer->beatPhase(playPos)));
    }
  }
  const RecordBits got = RecordBits::of(analyzer->trackInfo().snapshot());
  EXPECT_EQ(got, c.expected) << "measured " << got.row();
  EXPECT_EQ(trace.hash(), c.expectedTrace) << "measured 0x" << std::hex << trace.hash();
}

// One test for all the cases, so the track is made once.
TEST(InPlayTraceTest, EveryBlockShowsWhatItFirstShowed) {
  const std::vector<int16_t> audio = generatedTrack();
  for (const TraceCase& c : kTraceCases) checkTrace(audio, c);
}

}  // namespace
}  // namespace mixotron
