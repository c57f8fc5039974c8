// Files of every format but MP3 through the decoder's calls: the same blocks,
// length, positions and seeks the deck gets from an MP3, the channel rules, the
// resampling to 44100 Hz and the dither, and damaged files of each format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "platform/decoder_handle.h"
#include "platform/mp3_decoder.h"
#include "platform/tpdf_dither.h"
#include "tests/decoder/decoded_stream.h"
#include "tests/support/isolated_test.h"

#ifndef MIXOTRON_FORMAT_FIXTURE_DIR
#error "Call mixotron_use_format_fixtures() (tests/fixtures/fixtures.cmake) for this test program."
#endif

namespace mixotron::platform::decoding {
namespace {

namespace fs = std::filesystem;

fs::path formatFixture(const std::string& name) {
  return fs::path(MIXOTRON_FORMAT_FIXTURE_DIR) / name;
}

// The tone fixtures: 2.5 s, so 110250 frames at 44.1 kHz.
constexpr uint32_t kToneFrames = 110250;

struct FormatCase {
  const char* file;
  uint32_t channels;
  uint32_t frameSlack;  // how far the length may be from 2.5 s (0: exact)
  bool sameAsWave;      // lossless 16-bit at 44.1 kHz: the samples of tone_44k.wav
  int seekBound;        // largest sample difference after a seek from a straight decode
};

void PrintTo(const FormatCase& format, std::ostream* out) { *out << format.file; }

// Seek bounds: 0 where the format is sample-exact; 1 LSB where soxr restarts
// (its float arithmetic after a restart differs in the last bit); kLossySeekBound
// for the lossy codecs, whose overlap with the frames before the pre-roll differs
// a little (at most -48 dB). One frame off would show as over 1500 LSB on these
// tones.
constexpr int kLossySeekBound = 128;

const std::vector<FormatCase> kFormats{
    {"tone_44k.wav", 2, 0, true, 0},
    {"tone_44k.aiff", 2, 0, true, 0},
    {"tone_44k.flac", 2, 0, true, 0},
    {"tone_44k_alac.m4a", 2, 0, true, 0},
    {"tone_44k.flac.ogg", 2, 0, true, 0},
    {"tone_mono_44k.flac", 1, 0, false, 0},
    {"tone_44k_24bit.flac", 2, 0, false, 0},
    {"tone_44k_float.wav", 2, 0, false, 0},
    {"tone_48k.flac", 2, 0, false, 1},
    {"tone_44k.ogg", 2, 0, false, kLossySeekBound},
    {"tone_48k.opus", 2, 0, false, kLossySeekBound},
    {"tone_44k_aac.m4a", 2, 0, false, kLossySeekBound},
    // Raw AAC states no length: the encoder's priming (1024 frames) and padding to
    // whole AAC frames stay in.
    {"tone_44k.aac", 2, 2048, false, kLossySeekBound},
};

std::vector<int16_t> waveSamples() {
  static const std::vector<int16_t> samples = decodeFile(formatFixture("tone_44k.wav")).samples;
  return samples;
}

class DecodeFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DecodeFormat, GivesWholeBlocksOfTheTrueLengthAtItsTruePitch) {
  const FormatCase& format = GetParam();
  const Decoded decoded = decodeFile(formatFixture(format.file));
  ASSERT_EQ(decoded.opened, kDecoderSuccess) << decoder_result_text(decoded.opened);
  EXPECT_EQ(decoded.info.channels, format.channels);
  EXPECT_NEAR(decoded.info.frames, kToneFrames, format.frameSlack);
  EXPECT_EQ(decoded.info.duration, decoded.info.frames / kDecoderOutputRate);
  EXPECT_EQ(decoded.endResult, kDecoderEndOfStream);
  const uint32_t blockBytes = kDecoderMonoBlockBytes * format.channels;
  EXPECT_EQ(decoded.blockSizes.size(),
            (decoded.info.frames + kDecoderBlockFrames - 1) / kDecoderBlockFrames);
  for (uint32_t size : decoded.blockSizes) ASSERT_EQ(size, blockBytes);

  // 440 Hz on the left, 660 Hz on the right, at -6 dB, in the middle of the track.
  const int channels = static_cast<int>(format.channels);
  const size_t first = kToneFrames / 4;
  const size_t end = first + 16384;
  EXPECT_NEAR(toneLevelDb(decoded.samples, channels, 0, first, end, 440.0), -6.0, 0.5);
  if (channels == 2) {
    EXPECT_NEAR(toneLevelDb(decoded.samples, channels, 1, first, end, 660.0), -6.0, 0.5);
    EXPECT_LT(toneLevelDb(decoded.samples, channels, 0, first, end, 660.0), -60.0);
    EXPECT_LT(toneLevelDb(decoded.samples, channels, 1, first, end, 440.0), -60.0);
  }
  if (format.sameAsWave) {
    const std::vector<int16_t> wave = waveSamples();
    ASSERT_GE(decoded.samples.size(), size_t{kToneFrames} * 2);
    ASSERT_GE(wave.size(), size_t{kToneFrames} * 2);
    EXPECT_TRUE(std::equal(wave.begin(), wave.begin() + kToneFrames * 2, decoded.samples.begin()));
  }
}

// After a seek the position says the frame asked for, and the samples from there
// are those of a straight decode (exactly for lossless formats; lossy ones within
// their bound, the codec's overlap having settled during the pre-roll).
TEST_P(DecodeFormat, SeeksLandOnTheFrameAsked) {
  const FormatCase& format = GetParam();
  const Decoded straight = decodeFile(formatFixture(format.file));
  ASSERT_EQ(straight.opened, kDecoderSuccess);
  const auto channels = static_cast<size_t>(format.channels);
  const uint64_t total = straight.info.frames;

  DecoderHandle handle;
  ASSERT_EQ(openFile(handle.get(), formatFixture(format.file)), kDecoderSuccess);
  for (float position : {0.5f, 0.1f, 0.93f, 0.37f, 0.0f, 0.0003f}) {
    SCOPED_TRACE(position);
    ASSERT_EQ(decoder_input_seek_to_position(handle.get(), position), kDecoderSuccess);
    const auto target = static_cast<uint64_t>(std::llround(double{position} * total));
    EXPECT_FLOAT_EQ(decoder_status(handle.get()).position,
                    static_cast<float>(double(target) / double(total)));
    Decoded after;
    decodeRest(handle.get(), after, 6);
    ASSERT_GE(after.blockSizes.size(), 2u);
    const size_t count = std::min(after.samples.size(), straight.samples.size() - target * channels);
    int largest = 0;
    for (size_t i = 0; i < count; ++i) {
      largest = std::max(largest, std::abs(after.samples[i] - straight.samples[target * channels + i]));
    }
    EXPECT_LE(largest, format.seekBound);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodeFormat, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<FormatCase>& info) {
                           std::string name = info.param.file;
                           std::replace_if(name.begin(), name.end(),
                                           [](char c) { return !std::isalnum(c); }, '_');
                           return name;
                         });

TEST(FormatDecoder, FoldsSurroundToStereoWithoutTheLfe) {
  const Decoded decoded = decodeFile(formatFixture("surround_5_1.flac"));
  ASSERT_EQ(decoded.opened, kDecoderSuccess);
  ASSERT_EQ(decoded.info.channels, 2u);
  const size_t first = kToneFrames / 4;
  const size_t end = first + 16384;
  // Front left and right at 1, centre and surrounds at 0.7071: scaled by 1/2.414
  // so that all of them at full scale cannot clip. -6 dB - 7.66 dB.
  const double folded = -6.0 + 20.0 * std::log10(1.0 / (1.0 + 2.0 * 0.70710678));
  EXPECT_NEAR(toneLevelDb(decoded.samples, 2, 0, first, end, 440.0), folded, 0.5);
  EXPECT_NEAR(toneLevelDb(decoded.samples, 2, 1, first, end, 660.0), folded, 0.5);
  EXPECT_LT(toneLevelDb(decoded.samples, 2, 0, first, end, 660.0), -60.0);
  for (int channel : {0, 1}) {
    EXPECT_LT(toneLevelDb(decoded.samples, 2, channel, first, end, 50.0), -80.0);
  }
}

// --- Resampling ---------------------------------------------------------------------

// Peak level (dB of a full-scale sine) of any spectral line below `limit` Hz, over
// Hann-windowed stretches of 4096 frames of a mono stream.
double loudestLineBelow(const std::vector<int16_t>& samples, double limit) {
  constexpr size_t kSize = 4096;
  double loudest = -400.0;
  std::vector<std::complex<double>> bins(kSize);
  for (size_t start = kSize; start + 2 * kSize < samples.size(); start += kSize / 2) {
    double windowSum = 0.0;
    for (size_t i = 0; i < kSize; ++i) {
      const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / kSize);
      bins[i] = window * samples[start + i] / 32768.0;
      windowSum += window;
    }
    // Iterative radix-2 FFT.
    for (size_t i = 1, j = 0; i < kSize; ++i) {
      size_t bit = kSize >> 1;
      for (; (j & bit) != 0; bit >>= 1) j ^= bit;
      j ^= bit;
      if (i < j) std::swap(bins[i], bins[j]);
    }
    for (size_t length = 2; length <= kSize; length <<= 1) {
      const auto turn = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(length));
      for (size_t i = 0; i < kSize; i += length) {
        std::complex<double> w(1.0);
        for (size_t k = 0; k < length / 2; ++k, w *= turn) {
          const auto even = bins[i + k];
          const auto odd = bins[i + k + length / 2] * w;
          bins[i + k] = even + odd;
          bins[i + k + length / 2] = even - odd;
        }
      }
    }
    const auto lastBin = static_cast<size_t>(limit * kSize / kDecoderOutputRate);
    for (size_t bin = 1; bin < lastBin; ++bin) {
      const double amplitude = 2.0 * std::abs(bins[bin]) / windowSum;
      loudest = std::max(loudest, 20.0 * std::log10(std::max(amplitude, 1e-15)));
    }
  }
  return loudest;
}

// A 48 kHz sweep from 15 to 22 kHz: a crude resampler mirrors it below 15 kHz
// (48 kHz - f, seen at 44.1 kHz, is 11.1 kHz for f = 15 kHz).
TEST(FormatDecoder, ResamplingMirrorsNothingBelowTheSweep) {
  const Decoded decoded = decodeFile(formatFixture("sweep_48k.flac"));
  ASSERT_EQ(decoded.opened, kDecoderSuccess);
  ASSERT_EQ(decoded.info.channels, 1u);
  EXPECT_EQ(decoded.info.frames, kToneFrames);
  const double mirrored = loudestLineBelow(decoded.samples, 14500.0);
  std::printf("48 kHz FLAC sweep: loudest line below 14.5 kHz at %.1f dB\n", mirrored);
  EXPECT_LT(mirrored, -90.0);
}

// The same through libmpg123 and soxr. (libmpg123's own resampler, used before,
// mirrors this sweep at -16 dB; the MP3 coding itself adds nothing there, as the
// encoder spends no bits below 15 kHz on it.)
TEST(FormatDecoder, Mp3ResamplingMirrorsNothingBelowTheSweep) {
  const Decoded decoded = decodeFile(formatFixture("sweep_48k.mp3"));
  ASSERT_EQ(decoded.opened, kDecoderSuccess);
  ASSERT_EQ(decoded.info.channels, 1u);
  const double mirrored = loudestLineBelow(decoded.samples, 14500.0);
  std::printf("48 kHz MP3 sweep: loudest line below 14.5 kHz at %.1f dB\n", mirrored);
  EXPECT_LT(mirrored, -90.0);
}

// --- Dither ---------------------------------------------------------------------------

TEST(TpdfDither, KeepsWhatLiesBelowOneStepAndNothingMore) {
  const std::vector<float> quiet(200000, 0.3f);
  std::vector<int16_t> plain(quiet.size());
  std::vector<int16_t> dithered(quiet.size());
  reduceToSixteenBits(quiet.data(), plain.data(), quiet.size(), 1, 0, false);
  reduceToSixteenBits(quiet.data(), dithered.data(), quiet.size(), 1, 0, true);
  EXPECT_TRUE(std::all_of(plain.begin(), plain.end(), [](int16_t v) { return v == 0; }));
  double sum = 0.0;
  for (int16_t value : dithered) {
    ASSERT_GE(value, -1);
    ASSERT_LE(value, 1);
    sum += value;
  }
  // Triangular dither keeps the mean: the 0.3 step survives on average.
  EXPECT_NEAR(sum / static_cast<double>(dithered.size()), 0.3, 0.01);
}

TEST(TpdfDither, WholeValuesPassUnchangedAndFullScaleClips) {
  const std::vector<float> values{0.0f, 1.0f, -1.0f, 32767.0f, -32768.0f, 40000.0f, -40000.0f};
  std::vector<int16_t> out(values.size());
  reduceToSixteenBits(values.data(), out.data(), values.size(), 1, 0, false);
  EXPECT_EQ(out, (std::vector<int16_t>{0, 1, -1, 32767, -32768, 32767, -32768}));
}

TEST(TpdfDither, DependsOnlyOnTheFrameNumber) {
  std::vector<float> values(2 * 1000);
  for (size_t i = 0; i < values.size(); ++i) values[i] = 100.0f * std::sin(0.01f * i);
  std::vector<int16_t> whole(values.size());
  std::vector<int16_t> part(values.size() - 2 * 300);
  reduceToSixteenBits(values.data(), whole.data(), 1000, 2, 5000, true);
  reduceToSixteenBits(values.data() + 2 * 300, part.data(), 700, 2, 5300, true);
  EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + 2 * 300));
}

// --- Damaged files ----------------------------------------------------------------------

class DamagedFormatTest : public mixotron::testing::IsolatedTest {};

// Every damaged file is refused (records all zero) or plays whole blocks to an end.
void expectRefusedOrEndsCleanly(const fs::path& path) {
  SCOPED_TRACE(path.filename().string());
  const Decoded decoded = decodeFile(path, 4000);
  if (decoded.opened <= kDecoderRefusedBound) {
    EXPECT_EQ(decoded.info.frames, 0u);
    return;
  }
  ASSERT_EQ(decoded.opened, kDecoderSuccess);
  EXPECT_NE(decoded.endResult, kHung);
  const uint32_t blockBytes = kDecoderMonoBlockBytes * decoded.info.channels;
  for (uint32_t size : decoded.blockSizes) ASSERT_EQ(size, blockBytes);
  EXPECT_LE(decoded.blockSizes.size() * kDecoderBlockFrames,
            decoded.info.frames + kDecoderBlockFrames);
}

TEST_F(DamagedFormatTest, CutAndGarbledFilesOfEveryFormatAreRefusedOrEndCleanly) {
  for (const FormatCase& format : kFormats) {
    const std::string bytes = readBytes(formatFixture(format.file));
    ASSERT_GT(bytes.size(), 2000u) << format.file;
    const std::string name = fs::path(format.file).filename().string();
    std::string garbled = bytes;
    for (size_t i = 700; i < garbled.size(); i += 211) garbled[i] = static_cast<char>(garbled[i] ^ 0x5A);
    std::string headOnly = bytes.substr(0, 60);
    std::string noisyTail = bytes.substr(0, bytes.size() / 3);
    for (size_t i = 0; i < 5000; ++i) noisyTail.push_back(static_cast<char>((i * 7919) % 251));
    const std::vector<std::pair<std::string, std::string>> variants{
        {"half_", bytes.substr(0, bytes.size() / 2)},
        {"tenth_", bytes.substr(0, bytes.size() / 10)},
        {"short_", bytes.substr(0, 300)},
        {"head_", headOnly},
        {"garbled_", garbled},
        {"noisy_tail_", noisyTail},
    };
    for (const auto& [prefix, content] : variants) {
      const fs::path path = tempDir() / (prefix + name);
      writeBytes(path, content);
      expectRefusedOrEndsCleanly(path);
    }
  }
}

// A signature alone does not make music: these are refused as not music at all.
TEST_F(DamagedFormatTest, SignaturesWithoutMusicAreRefused) {
  const std::string text(4000, 'x');
  const std::vector<std::pair<std::string, std::string>> files{
      {"flac.flac", "fLaC" + text},
      {"ogg.ogg", "OggS" + text},
      {"wave.wav", std::string("RIFF\x10\0\0\0WAVE", 12) + text},
      {"aiff.aiff", std::string("FORM\x10\0\0\0AIFF", 12) + text},
      {"mp4.m4a", std::string("\0\0\0\x18" "ftypM4A ", 12) + text},
      {"adts.aac", std::string("\xFF\xF1\x50\x80", 4) + text},
      {"id3_flac.flac", std::string("ID3\x04\0\0\0\0\0\x02", 10) + "xxfLaC" + text},
  };
  for (const auto& [name, content] : files) {
    SCOPED_TRACE(name);
    writeBytes(tempDir() / name, content);
    const Decoded decoded = decodeFile(tempDir() / name);
    EXPECT_LE(decoded.opened, kDecoderRefusedBound) << decoder_result_text(decoded.opened);
    EXPECT_EQ(decoded.info.frames, 0u);
  }
}

// One decoder, loaded with one format after another (as a deck is), keeps nothing
// of the previous track.
TEST(FormatDecoder, ADeckDecoderMovesBetweenFormats) {
  DecoderHandle handle;
  for (const char* file : {"tone_44k.flac", "tone_mono_44k.flac", "tone_48k.opus", "tone_44k.wav"}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(openFile(handle.get(), formatFixture(file)), kDecoderSuccess);
    Decoded decoded;
    decodeRest(handle.get(), decoded);
    EXPECT_EQ(decoded.endResult, kDecoderEndOfStream);
    const uint32_t channels = decoder_input_info(handle.get()).channels;
    EXPECT_EQ(decoded.samples.size(), decoded.blockSizes.size() * kDecoderBlockFrames * channels);
  }
  EXPECT_LE(openFile(handle.get(), "/nonexistent.flac"), kDecoderRefusedBound);
  EXPECT_EQ(decoder_input_info(handle.get()).frames, 0u);
}

}  // namespace
}  // namespace mixotron::platform::decoding
