#include "platform/mp3_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/fixtures/fixture_path.h"
#include "tests/support/isolated_test.h"

namespace mixotron::platform {
namespace {

namespace fs = std::filesystem;
using mixotron::testing::fixturePath;

constexpr int kHung = 1;  // decodeRest's result when the stream never ended

struct DecodedStream {
  std::vector<int16_t> samples;  // interleaved, every block whole (padding included)
  std::vector<float> positionsBefore;
  std::vector<uint32_t> blockSizes;
  int endResult = kHung;
};

class Mp3DecoderTest : public mixotron::testing::IsolatedTest {
 protected:
  void SetUp() override {
    IsolatedTest::SetUp();
    ASSERT_EQ(decoder_new(&decoder_), kDecoderSuccess);
    DecoderInputModule module;
    ASSERT_EQ(file_input_module_register(&module), kDecoderSuccess);
    ASSERT_EQ(decoder_input_module_register(decoder_, &module), kDecoderSuccess);
  }
  void TearDown() override {
    EXPECT_EQ(decoder_delete(decoder_), kDecoderSuccess);
    IsolatedTest::TearDown();
  }

  int open(const fs::path& path) {
    const int prepared = decoder_input_new(decoder_, path.c_str(), -1);
    return prepared == kDecoderSuccess ? decoder_input_open(decoder_) : prepared;
  }

  // Decodes until the stream ends, giving up (result kHung) after `maxCalls` calls.
  DecodedStream decodeRest(int maxCalls = 20000) {
    DecodedStream stream;
    std::vector<int16_t> block(kDecoderBlockFrames * 2);
    for (int call = 0; call < maxCalls; ++call) {
      const float before = decoder_status(decoder_).position;
      const int result = decoder_decode(decoder_, block.data());
      if (result == kDecoderTryAgain) continue;
      if (result != kDecoderSuccess) {
        stream.endResult = result;
        break;
      }
      const uint32_t size = decoder_output_buffer_info(decoder_).size;
      stream.positionsBefore.push_back(before);
      stream.blockSizes.push_back(size);
      stream.samples.insert(stream.samples.end(), block.begin(), block.begin() + size / 2);
    }
    return stream;
  }

  DecodedStream decodeWhole(const fs::path& path) {
    EXPECT_EQ(open(path), kDecoderSuccess) << path;
    return decodeRest();
  }

  // Decodes one block and returns its samples (empty when none came).
  std::vector<int16_t> decodeBlock() {
    std::vector<int16_t> block(kDecoderBlockFrames * 2);
    int result = kDecoderTryAgain;
    for (int call = 0; call < 100 && result == kDecoderTryAgain; ++call) {
      result = decoder_decode(decoder_, block.data());
    }
    if (result != kDecoderSuccess) return {};
    block.resize(decoder_output_buffer_info(decoder_).size / 2);
    return block;
  }

  Mp3Decoder* decoder_ = nullptr;
};

// Frequency of one channel from its upward zero crossings between two frames.
double toneFrequency(const std::vector<int16_t>& samples, int channels, int channel,
                     size_t firstFrame, size_t endFrame) {
  int crossings = 0;
  for (size_t frame = firstFrame + 1; frame < endFrame; ++frame) {
    const int16_t previous = samples[(frame - 1) * channels + channel];
    const int16_t current = samples[frame * channels + channel];
    if (previous < 0 && current >= 0) ++crossings;
  }
  return crossings * double{kDecoderOutputRate} / static_cast<double>(endFrame - firstFrame);
}

int maxDifference(const int16_t* a, const int16_t* b, size_t count) {
  int largest = 0;
  for (size_t i = 0; i < count; ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
  return largest;
}

// --- Decoding whole files ---------------------------------------------------------

enum class Content { kTone440And660, kTone440, kSilence, kUnchecked };

struct TrackCase {
  const char* file;
  uint32_t channels;
  double seconds;       // length of the audio that was encoded
  uint32_t frameSlack;  // how far the decoded length may be from it
  Content content;
};

void PrintTo(const TrackCase& track, std::ostream* out) { *out << track.file; }

class DecodeWholeFile : public Mp3DecoderTest, public ::testing::WithParamInterface<TrackCase> {};

TEST_P(DecodeWholeFile, GivesWholeBlocksOfTheTrueLengthAtItsTruePitch) {
  const TrackCase& track = GetParam();
  const fs::path path = fixturePath(track.file);
  const DecodedStream stream = decodeWhole(path);
  const DecoderInputInfo info = decoder_input_info(decoder_);

  EXPECT_EQ(stream.endResult, kDecoderEndOfStream);
  EXPECT_EQ(info.size, fs::file_size(path));
  EXPECT_EQ(info.channels, track.channels);
  const double trueFrames = track.seconds * kDecoderOutputRate;
  EXPECT_NEAR(info.frames, trueFrames, track.frameSlack);
  EXPECT_EQ(info.duration, static_cast<uint32_t>(track.seconds));

  // Whole blocks of 1152 frames, exactly as many as the reported length needs.
  const uint32_t blockBytes = kDecoderMonoBlockBytes * track.channels;
  ASSERT_FALSE(stream.blockSizes.empty());
  for (uint32_t size : stream.blockSizes) ASSERT_EQ(size, blockBytes);
  const size_t blocks = stream.blockSizes.size();
  EXPECT_EQ(blocks, (info.frames + kDecoderBlockFrames - 1) / kDecoderBlockFrames);
  // The short last block is padded with silence.
  for (size_t i = size_t{info.frames} * track.channels; i < stream.samples.size(); ++i) {
    ASSERT_EQ(stream.samples[i], 0) << "padding sample " << i;
  }

  // The position before each block is the fraction of frames already decoded.
  for (size_t block = 0; block < blocks; ++block) {
    ASSERT_NEAR(stream.positionsBefore[block], double(block * kDecoderBlockFrames) / info.frames,
                1e-6);
  }
  EXPECT_FLOAT_EQ(decoder_status(decoder_).position, 1.0f);

  // A margin at both ends keeps the encoder's start and end transients out.
  const size_t first = kDecoderOutputRate / 4;
  const size_t end = info.frames - kDecoderOutputRate / 4;
  const int channels = static_cast<int>(track.channels);
  switch (track.content) {
    case Content::kTone440And660:
      EXPECT_NEAR(toneFrequency(stream.samples, channels, 1, first, end), 660.0, 660 * 0.01);
      [[fallthrough]];
    case Content::kTone440:
      EXPECT_NEAR(toneFrequency(stream.samples, channels, 0, first, end), 440.0, 440 * 0.01);
      break;
    case Content::kSilence: {
      // Encoded digital silence decodes to a faint rounding noise at most.
      const std::vector<int16_t> zeros(stream.samples.size(), 0);
      EXPECT_LE(maxDifference(stream.samples.data(), zeros.data(), zeros.size()), 4);
      break;
    }
    case Content::kUnchecked: break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DecodeWholeFile,
    ::testing::Values(TrackCase{"tone_stereo_44k.mp3", 2, 4.5, 0, Content::kTone440And660},
                      TrackCase{"tone_mono_44k.mp3", 1, 3.5, 0, Content::kTone440},
                      // Resampled to 44100 Hz; the resampler may round the length by a few frames.
                      TrackCase{"tone_48k.mp3", 2, 4.5, 8, Content::kTone440And660},
                      TrackCase{"tone_32k.mp3", 2, 4.5, 8, Content::kTone440And660},
                      // MPEG-2 and MPEG-2.5: frames of 576 samples at a quarter or half the rate.
                      TrackCase{"tone_22k_mpeg2.mp3", 2, 4.5, 8, Content::kTone440And660},
                      TrackCase{"tone_11k_mpeg25.mp3", 2, 4.5, 8, Content::kTone440And660},
                      TrackCase{"silence.mp3", 2, 3.5, 0, Content::kSilence},
                      // VBR with a length header, and without one: a length guessed from the file
                      // size would be off by seconds; the scan finds it (plus, without the header's
                      // gapless information, the encoder's delay and padding: under two frames).
                      TrackCase{"vbr_stereo.mp3", 2, 6.5, 0, Content::kUnchecked},
                      TrackCase{"vbr_no_header.mp3", 2, 6.5, 2304, Content::kUnchecked},
                      TrackCase{"beat_120bpm.mp3", 2, 24.0, 0, Content::kUnchecked}),
    [](const ::testing::TestParamInfo<TrackCase>& info) {
      const std::string file = info.param.file;
      return file.substr(0, file.find('.'));
    });

TEST_F(Mp3DecoderTest, SkipsTagsButCountsThemInTheSize) {
  // with_id3.mp3 holds the same encoded audio as tone_stereo_44k.mp3 between an
  // ID3v2 tag and an ID3v1 tag: only the audio may come out.
  const DecodedStream plain = decodeWhole(fixturePath("tone_stereo_44k.mp3"));
  const DecodedStream tagged = decodeWhole(fixturePath("with_id3.mp3"));
  EXPECT_EQ(decoder_input_info(decoder_).size, fs::file_size(fixturePath("with_id3.mp3")));
  EXPECT_GT(decoder_input_info(decoder_).size,
            fs::file_size(fixturePath("tone_stereo_44k.mp3")) + 4096);
  EXPECT_EQ(tagged.endResult, kDecoderEndOfStream);
  EXPECT_TRUE(tagged.samples == plain.samples);
}

TEST_F(Mp3DecoderTest, BeatFixtureHasAKickEveryHalfSecond) {
  // The deck's beat tests rely on this: each beat's first 50 ms are far louder than
  // the 50 ms before it.
  const DecodedStream stream = decodeWhole(fixturePath("beat_120bpm.mp3"));
  auto peak = [&](size_t firstFrame) {
    int largest = 0;
    for (size_t frame = firstFrame; frame < firstFrame + 2205; ++frame) {
      largest = std::max(largest, std::abs(int{stream.samples[frame * 2]}));
    }
    return largest;
  };
  for (size_t beat = 1; beat < 48; ++beat) {
    const size_t start = beat * 22050;
    EXPECT_GT(peak(start), 4 * peak(start - 2205)) << "beat " << beat;
  }
}

// --- Seeking ----------------------------------------------------------------------

struct SeekCase {
  const char* file;
  float target;
};

void PrintTo(const SeekCase& seek, std::ostream* out) {
  *out << seek.file << " to " << seek.target;
}

class SeekInFile : public Mp3DecoderTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(SeekInFile, ResumesWhereThePositionSays) {
  const SeekCase& seek = GetParam();
  const DecodedStream whole = decodeWhole(fixturePath(seek.file));
  const DecoderInputInfo info = decoder_input_info(decoder_);
  const int channels = static_cast<int>(info.channels);

  ASSERT_EQ(decoder_input_seek_to_position(decoder_, seek.target), kDecoderSuccess);
  const float landing = decoder_status(decoder_).position;
  const auto landingFrame = static_cast<size_t>(std::lround(double{landing} * info.frames));
  EXPECT_NEAR(double(landingFrame), double{seek.target} * info.frames, kDecoderBlockFrames);

  // What comes out is what a plain decode had at the reported frame. A position off
  // by a single frame would differ by hundreds in these signals.
  const std::vector<int16_t> block = decodeBlock();
  ASSERT_EQ(block.size(), size_t{kDecoderBlockFrames} * channels);
  ASSERT_LE((landingFrame + kDecoderBlockFrames) * channels, whole.samples.size());
  EXPECT_LE(maxDifference(block.data(), &whole.samples[landingFrame * channels], block.size()), 2);
  EXPECT_NEAR(decoder_status(decoder_).position,
              double(landingFrame + kDecoderBlockFrames) / info.frames, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, SeekInFile,
    ::testing::Values(SeekCase{"tone_stereo_44k.mp3", 0.5f}, SeekCase{"tone_mono_44k.mp3", 0.5f},
                      SeekCase{"tone_48k.mp3", 0.5f}, SeekCase{"tone_22k_mpeg2.mp3", 0.37f},
                      SeekCase{"tone_11k_mpeg25.mp3", 0.61f},
                      // Into the noise half, where no two places look alike.
                      SeekCase{"vbr_no_header.mp3", 0.75f}, SeekCase{"vbr_stereo.mp3", 0.8f}),
    [](const ::testing::TestParamInfo<SeekCase>& info) {
      const std::string file = info.param.file;
      return file.substr(0, file.find('.')) + "_at_" +
             std::to_string(std::lround(info.param.target * 100)) + "_percent";
    });

TEST_F(Mp3DecoderTest, SeekToStartRestartsAnEndedStream) {
  const DecodedStream whole = decodeWhole(fixturePath("tone_stereo_44k.mp3"));
  ASSERT_EQ(decoder_decode(decoder_, nullptr), kDecoderEndOfStream);

  ASSERT_EQ(decoder_input_seek_to_position(decoder_, 0.0f), kDecoderSuccess);
  EXPECT_EQ(decoder_status(decoder_).position, 0.0f);
  const DecodedStream again = decodeRest();
  EXPECT_EQ(again.endResult, kDecoderEndOfStream);
  EXPECT_TRUE(again.samples == whole.samples);
}

TEST_F(Mp3DecoderTest, LoadSequenceDecodesWithoutDestinationThenSeeks) {
  // The deck's load: one block decoded into nothing, the duration read, then a seek
  // to the start position; the block thrown away must not be missing afterwards.
  const DecodedStream whole = decodeWhole(fixturePath("tone_mono_44k.mp3"));
  ASSERT_EQ(open(fixturePath("tone_mono_44k.mp3")), kDecoderSuccess);
  EXPECT_EQ(decoder_output_buffer_info(decoder_).size, 0u);
  ASSERT_EQ(decoder_decode(decoder_, nullptr), kDecoderSuccess);
  EXPECT_EQ(decoder_output_buffer_info(decoder_).size, uint32_t{kDecoderMonoBlockBytes});
  EXPECT_GT(decoder_status(decoder_).position, 0.0f);
  EXPECT_EQ(decoder_input_info(decoder_).duration, 3u);

  ASSERT_EQ(decoder_input_seek_to_position(decoder_, 0.0f), kDecoderSuccess);
  const std::vector<int16_t> first = decodeBlock();
  ASSERT_EQ(first.size(), size_t{kDecoderBlockFrames});
  EXPECT_TRUE(std::equal(first.begin(), first.end(), whole.samples.begin()));
}

TEST_F(Mp3DecoderTest, OutOfRangeSeekTargetsAreClamped) {
  struct Case {
    float target;
    float position;
    bool endsAtOnce;
  };
  const Case cases[] = {{-0.5f, 0.0f, false},
                        {std::numeric_limits<float>::quiet_NaN(), 0.0f, false},
                        {1.0f, 1.0f, true},
                        {7.0f, 1.0f, true},
                        {std::numeric_limits<float>::infinity(), 1.0f, true}};
  ASSERT_EQ(open(fixturePath("tone_stereo_44k.mp3")), kDecoderSuccess);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    ASSERT_EQ(decoder_input_seek_to_position(decoder_, c.target), kDecoderSuccess);
    EXPECT_EQ(decoder_status(decoder_).position, c.position);
    const int result = decoder_decode(decoder_, nullptr);
    EXPECT_EQ(result, c.endsAtOnce ? kDecoderEndOfStream : kDecoderSuccess);
  }
}

// --- Files that are not MP3 -------------------------------------------------------

std::string waveFile() {
  auto le32 = [](uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  };
  auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  std::string pcm;
  for (int frame = 0; frame < 44100; ++frame) {
    const auto sample =
        static_cast<int16_t>(8000 * std::sin(frame * 2 * std::numbers::pi * 440 / 44100));
    pcm += le16(static_cast<uint16_t>(sample)) + le16(static_cast<uint16_t>(sample));
  }
  return "RIFF" + le32(36 + pcm.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(2) + le32(44100) +
         le32(44100 * 4) + le16(4) + le16(16) + "data" + le32(pcm.size()) + pcm;
}

std::string repeatedText(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

std::string randomBytes(size_t count) {
  std::mt19937 generator(20240611);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

// A stream of hand-made MPEG-1 frames at 44.1 kHz, 128 kbit/s, all 417 bytes long
// and all zero after the header: silence, valid in Layer II and Layer III alike.
std::string silentFrames(int layer) {
  const char header[] = {char(0xFF), char(layer == 2 ? 0xFD : 0xFB), char(layer == 2 ? 0x80 : 0x90),
                         0};
  std::string frame(header, 4);
  frame.resize(417, '\0');
  std::string stream;
  for (int i = 0; i < 200; ++i) stream += frame;
  return stream;
}

TEST_F(Mp3DecoderTest, HandMadeLayerIIIFramesOpenButLayerIIIsRefused) {
  // The hand-made Layer III stream proves the construction sound, so the Layer II
  // refusal is about the layer alone.
  writeBytes(tempDir() / "layer3.mp3", silentFrames(3));
  writeBytes(tempDir() / "layer2.mp3", silentFrames(2));
  EXPECT_EQ(open(tempDir() / "layer3.mp3"), kDecoderSuccess);
  EXPECT_EQ(decoder_input_info(decoder_).frames, 200u * 1152u);
  EXPECT_EQ(open(tempDir() / "layer2.mp3"), kDecoderErrorNotMp3);
}

TEST_F(Mp3DecoderTest, RefusesWhatIsNotAnMp3AndStaysUsable) {
  const std::string mp3 = readBytes(fixturePath("tone_stereo_44k.mp3"));
  const std::string tagged = readBytes(fixturePath("with_id3.mp3"));
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case files[] = {
      {"text.mp3", repeatedText("This is not an MP3 file.\n", 200)},
      {"wave_without_samples.mp3", waveFile().substr(0, 44)},
      {"random.mp3", randomBytes(64 * 1024)},
      {"empty.mp3", ""},
      {"three_bytes.mp3", mp3.substr(0, 3)},
      {"cut_in_first_frame.mp3", mp3.substr(0, 300)},
      {"tag_only.mp3", tagged.substr(0, 2000)},
  };
  for (const Case& file : files) writeBytes(tempDir() / file.name, file.bytes);
  fs::create_directory(tempDir() / "folder.mp3");

  std::vector<std::string> names{"folder.mp3", "missing.mp3"};
  for (const Case& file : files) names.push_back(file.name);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // A refused file after a good one must not show the good one's records.
    ASSERT_EQ(open(fixturePath("tone_mono_44k.mp3")), kDecoderSuccess);
    ASSERT_EQ(decoder_decode(decoder_, nullptr), kDecoderSuccess);

    const int result = open(tempDir() / name);
    EXPECT_LE(result, kDecoderRefusedBound) << decoder_result_text(result);
    EXPECT_EQ(decoder_input_info(decoder_).size, 0u);
    EXPECT_EQ(decoder_input_info(decoder_).duration, 0u);
    EXPECT_EQ(decoder_output_buffer_info(decoder_).size, 0u);
    const int decoded = decoder_decode(decoder_, nullptr);
    EXPECT_NE(decoded, kDecoderSuccess);
    EXPECT_NE(decoded, kDecoderTryAgain);
    EXPECT_NE(decoder_input_seek_to_position(decoder_, 0.5f), kDecoderSuccess);
  }
  EXPECT_EQ(decodeWhole(fixturePath("tone_48k.mp3")).endResult, kDecoderEndOfStream);
}

// The format is told by the content, not the name: a WAV file named .mp3 plays.
TEST_F(Mp3DecoderTest, AWaveFileNamedMp3PlaysAsWave) {
  writeBytes(tempDir() / "wave.mp3", waveFile());
  const DecodedStream stream = decodeWhole(tempDir() / "wave.mp3");
  EXPECT_EQ(decoder_input_info(decoder_).frames, 44100u);
  EXPECT_EQ(stream.endResult, kDecoderEndOfStream);
  EXPECT_NEAR(toneFrequency(stream.samples, 2, 0, 0, 44100), 440.0, 2.0);
}

TEST_F(Mp3DecoderTest, RefusesInputsWithoutARegisteredModule) {
  Mp3Decoder* bare = nullptr;
  ASSERT_EQ(decoder_new(&bare), kDecoderSuccess);
  const std::string path = fixturePath("tone_stereo_44k.mp3").string();
  EXPECT_EQ(decoder_input_new(bare, path.c_str(), -1), kDecoderErrorNoInputModule);
  EXPECT_LE(decoder_input_open(bare), kDecoderRefusedBound);
  EXPECT_EQ(decoder_delete(bare), kDecoderSuccess);

  EXPECT_EQ(decoder_input_new(decoder_, path.c_str(), 3), kDecoderErrorNoInputModule);
  EXPECT_LE(decoder_input_open(decoder_), kDecoderRefusedBound);
  EXPECT_EQ(decoder_input_new(decoder_, path.c_str(), 0), kDecoderSuccess);
  EXPECT_EQ(decoder_input_open(decoder_), kDecoderSuccess);
}

// --- Damaged files ----------------------------------------------------------------

TEST_F(Mp3DecoderTest, FileCutMidFrameDecodesUpToTheCut) {
  const DecodedStream whole = decodeWhole(fixturePath("tone_stereo_44k.mp3"));
  const std::string bytes = readBytes(fixturePath("tone_stereo_44k.mp3"));
  const size_t cutSize = bytes.size() * 6 / 10 + 37;
  const fs::path cut = tempDir() / "cut.mp3";
  writeBytes(cut, bytes.substr(0, cutSize));

  const DecodedStream partial = decodeWhole(cut);
  EXPECT_EQ(partial.endResult, kDecoderEndOfStream);
  EXPECT_EQ(decoder_input_info(decoder_).size, cutSize);
  const double wholeFrames = whole.samples.size() / 2.0;
  EXPECT_NEAR(decoder_input_info(decoder_).frames, wholeFrames * 0.6, 2 * kDecoderBlockFrames);

  // The cut file's length no longer agrees with its LAME header, so libmpg123 keeps
  // the encoder's delay (under two frames) in front of the audio. After it, all but
  // the last frame before the cut matches a decode of the whole file.
  auto matchesFrom = [&](size_t delay, size_t count) {
    return partial.samples.size() >= (delay + count) * 2 &&
           std::equal(whole.samples.begin(), whole.samples.begin() + count * 2,
                      partial.samples.begin() + delay * 2);
  };
  size_t delay = 0;
  while (delay <= 2 * kDecoderBlockFrames && !matchesFrom(delay, kDecoderBlockFrames)) ++delay;
  ASSERT_LE(delay, 2 * kDecoderBlockFrames) << "the start of the audio is not found";
  EXPECT_TRUE(matchesFrom(delay, partial.samples.size() / 2 - delay - 2 * kDecoderBlockFrames));
}

TEST_F(Mp3DecoderTest, BitFlipsNeverCrashOrHang) {
  const char* const sources[] = {"tone_stereo_44k.mp3", "vbr_stereo.mp3", "tone_22k_mpeg2.mp3",
                                 "with_id3.mp3"};
  std::mt19937 generator(7);
  for (int variant = 0; variant < 24; ++variant) {
    const char* source = sources[variant % 4];
    std::string bytes = readBytes(fixturePath(source));
    // Half the variants damage the first kilobyte only: headers, tags, the length.
    const size_t span = variant % 2 == 0 ? bytes.size() : 1024;
    for (int flip = 0; flip < 40; ++flip) {
      bytes[generator() % span] ^= static_cast<char>(1 + generator() % 255);
    }
    const fs::path damaged = tempDir() / "damaged.mp3";
    writeBytes(damaged, bytes);
    SCOPED_TRACE(std::string(source) + " variant " + std::to_string(variant));

    if (open(damaged) != kDecoderSuccess) continue;
    const uint32_t channels = decoder_input_info(decoder_).channels;
    for (float restart : {0.0f, 0.5f}) {
      ASSERT_EQ(decoder_input_seek_to_position(decoder_, restart), kDecoderSuccess);
      const DecodedStream stream = decodeRest();
      ASSERT_NE(stream.endResult, kHung);
      for (uint32_t size : stream.blockSizes) ASSERT_EQ(size, kDecoderMonoBlockBytes * channels);
      for (float position : stream.positionsBefore) ASSERT_TRUE(position >= 0 && position <= 1);
    }
  }
}

TEST_F(Mp3DecoderTest, FileChangedWhileOpenEndsCleanly) {
  enum class Change { kTruncateToAThird, kTruncateToNothing, kDelete };
  const DecodedStream whole = decodeWhole(fixturePath("tone_stereo_44k.mp3"));
  const std::string bytes = readBytes(fixturePath("tone_stereo_44k.mp3"));
  for (Change change : {Change::kTruncateToAThird, Change::kTruncateToNothing, Change::kDelete}) {
    SCOPED_TRACE(static_cast<int>(change));
    const fs::path path = tempDir() / "changing.mp3";
    writeBytes(path, bytes);
    ASSERT_EQ(open(path), kDecoderSuccess);
    for (int block = 0; block < 20; ++block)
      ASSERT_EQ(decoder_decode(decoder_, nullptr), kDecoderSuccess);

    if (change == Change::kDelete) {
      fs::remove(path);
    } else {
      fs::resize_file(path, change == Change::kTruncateToAThird ? bytes.size() / 3 : 0);
    }
    const DecodedStream rest = decodeRest();
    ASSERT_NE(rest.endResult, kHung);
    if (change == Change::kDelete) {
      // The open file stays readable after its name is gone.
      EXPECT_EQ(rest.blockSizes.size() + 20, whole.blockSizes.size());
    }
    ASSERT_EQ(decoder_input_seek_to_position(decoder_, 0.8f), kDecoderSuccess);
    ASSERT_NE(decodeRest().endResult, kHung);
  }
}

// --- One decoder, many files ------------------------------------------------------

TEST_F(Mp3DecoderTest, OneDecoderServesManyFiles) {
  const DecodedStream mono = decodeWhole(fixturePath("tone_mono_44k.mp3"));
  const DecodedStream resampled = decodeWhole(fixturePath("tone_48k.mp3"));

  ASSERT_EQ(open(fixturePath("tone_stereo_44k.mp3")), kDecoderSuccess);
  for (int block = 0; block < 5; ++block)
    ASSERT_EQ(decoder_decode(decoder_, nullptr), kDecoderSuccess);

  ASSERT_EQ(open(fixturePath("tone_mono_44k.mp3")), kDecoderSuccess);
  EXPECT_EQ(decoder_input_info(decoder_).channels, 1u);
  EXPECT_EQ(decoder_status(decoder_).position, 0.0f);
  EXPECT_TRUE(decodeRest().samples == mono.samples);

  EXPECT_LE(open(tempDir() / "missing.mp3"), kDecoderRefusedBound);
  ASSERT_EQ(open(fixturePath("tone_48k.mp3")), kDecoderSuccess);
  EXPECT_EQ(decoder_input_info(decoder_).channels, 2u);
  EXPECT_TRUE(decodeRest().samples == resampled.samples);
}

}  // namespace
}  // namespace mixotron::platform
