// Without FFmpeg's libraries (missing, or of a build that lacks a function the
// decoder calls) every file but MP3 is refused as the decoder refuses any file it
// cannot set up, FFmpeg's absence is said once on stderr, and MP3 still plays on
// the same decoder.
//
// FFmpeg is loaded once per process, so each case runs in a fresh one: a death
// test in the "threadsafe" style starts this program anew for it, with the test
// hook MIXOTRON_TEST_FFMPEG_SONAME_PREFIX set only there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/decoder_handle.h"
#include "platform/mp3_decoder.h"
#include "tests/decoder/decoded_stream.h"
#include "tests/support/isolated_test.h"

#if !defined(MIXOTRON_FORMAT_FIXTURE_DIR) || !defined(MIXOTRON_TEST_AVUTIL_FILE) || \
    !defined(MIXOTRON_TEST_AVCODEC_SONAME)
#error "Build this test with tests/decoder/CMakeLists.txt."
#endif

namespace mixotron::platform::decoding {
namespace {

namespace fs = std::filesystem;

fs::path formatFixture(const char* name) { return fs::path(MIXOTRON_FORMAT_FIXTURE_DIR) / name; }

// The first check that fails, or empty.
std::string refusesAllButMp3() {
  DecoderHandle handle;
  std::vector<int16_t> block(kDecoderBlockFrames * 2);
  for (const char* file : {"tone_44k.flac", "tone_48k.opus", "tone_44k.wav", "tone_44k_aac.m4a"}) {
    const int opened = openFile(handle.get(), formatFixture(file));
    if (opened != kDecoderErrorLibrary) {
      return std::string(file) + " opened with " + decoder_result_text(opened);
    }
    if (decoder_input_info(handle.get()).frames != 0) return std::string(file) + " has a length";
    if (decoder_decode(handle.get(), block.data()) != kDecoderErrorNoInput) {
      return std::string(file) + " decodes after its refusal";
    }
  }
  // At 48 kHz: through the same resampling pipeline as FFmpeg's formats.
  if (openFile(handle.get(), formatFixture("sweep_48k.mp3")) != kDecoderSuccess) {
    return "the MP3 was refused";
  }
  Decoded decoded;
  decodeRest(handle.get(), decoded);
  if (decoded.endResult != kDecoderEndOfStream || decoded.samples.size() < 110250) {
    return "the MP3 did not decode to its end";
  }
  return {};
}

// Runs in the fresh process: exits 0 when every check holds, else says which
// failed on stderr (which then no longer matches either).
[[noreturn]] void runWithPrefix(const fs::path& folder, const std::string& prefix) {
  setenv("MIXOTRON_TEST_FFMPEG_SONAME_PREFIX", prefix.c_str(), 1);
  const std::string failure = refusesAllButMp3();
  // exit() skips the fixture's tear-down: its folder goes here.
  std::error_code ignored;
  fs::current_path(fs::temp_directory_path(), ignored);
  fs::remove_all(folder, ignored);
  if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
  std::exit(failure.empty() ? 0 : 1);
}

class MissingFfmpeg : public testing::IsolatedTest {
 protected:
  void SetUp() override {
    IsolatedTest::SetUp();
    savedStyle_ = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  void TearDown() override {
    GTEST_FLAG_SET(death_test_style, savedStyle_);
    IsolatedTest::TearDown();
  }

 private:
  std::string savedStyle_;
};

// The whole of stderr: the one line, however many files were refused.
std::string oneLineNaming(const std::string& reason) {
  return "^FFmpeg cannot be loaded \\(" + reason + "\\): only MP3 files will play\n$";
}

TEST_F(MissingFfmpeg, NoLibraryRefusesAllButMp3) {
  const std::string prefix = (tempDir() / "nowhere" / "lib").string();
  EXPECT_EXIT(runWithPrefix(tempDir(), prefix), ::testing::ExitedWithCode(0),
              oneLineNaming("[^\n]*/nowhere/libavutil\\.so\\.[0-9]+: [^\n]*"));
}

// libavutil found, but what stands as libavcodec lacks the decoder's functions
// (libavutil again, under libavcodec's name).
TEST_F(MissingFfmpeg, LibraryLackingAFunctionRefusesAllButMp3) {
  const fs::path avutil = MIXOTRON_TEST_AVUTIL_FILE;
  if (!fs::exists(avutil)) GTEST_SKIP() << avutil << " is not where pkg-config says";
  const fs::path folder = tempDir() / "libraries";
  fs::create_directory(folder);
  fs::create_symlink(avutil, folder / avutil.filename());
  fs::create_symlink(avutil, folder / MIXOTRON_TEST_AVCODEC_SONAME);
  EXPECT_EXIT(runWithPrefix(tempDir(), (folder / "lib").string()), ::testing::ExitedWithCode(0),
              oneLineNaming("[^\n]*/libavcodec\\.so\\.[0-9]+ lacks av_packet_alloc"));
}

}  // namespace
}  // namespace mixotron::platform::decoding
