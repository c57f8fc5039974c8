// What decoder_decode allocates once a file is open: nothing for MP3 (at 44100 Hz
// and resampled), and for the FFmpeg formats only what libavformat gives each
// packet it reads (see platform/ffmpeg_source.h). Allocations are
// counted by tests/support/counting_allocator.cpp.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "platform/decoder_handle.h"
#include "platform/mp3_decoder.h"
#include "tests/decoder/decoded_stream.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/support/counting_allocator.h"

namespace mixotron::platform::decoding {
namespace {

namespace fs = std::filesystem;

struct AllocationCase {
  fs::path file;
  double perBlock;  // allocations allowed per block decoded
};

// Allocations per block over the middle of the track (the first blocks warm up
// FFmpeg's frame pool and soxr's buffers).
double allocationsPerBlock(const fs::path& file) {
  DecoderHandle handle;
  EXPECT_EQ(openFile(handle.get(), file), kDecoderSuccess) << file;
  std::vector<int16_t> block(kDecoderBlockFrames * 2);
  const auto decodeBlocks = [&](int blocks) {
    int decoded = 0;
    for (int call = 0; call < blocks * 50 && decoded < blocks; ++call) {
      const int result = decoder_decode(handle.get(), block.data());
      if (result == kDecoderSuccess) ++decoded;
      if (result != kDecoderSuccess && result != kDecoderTryAgain) break;
    }
    return decoded;
  };
  decodeBlocks(8);
  mixotron::testing::armAllocationCount();
  const int decoded = decodeBlocks(40);
  const int allocations = mixotron::testing::disarmAllocationCount();
  EXPECT_EQ(decoded, 40);
  return allocations / 40.0;
}

TEST(DecoderAllocation, DecodingAllocatesOnlyWhatFfmpegGivesEachPacket) {
  const fs::path formats = MIXOTRON_FORMAT_FIXTURE_DIR;
  // FFmpeg allocates per packet and per decoded frame (platform/ffmpeg_source.h):
  // 5 to 15 per block here, by packet size and codec. The bound shows that nothing
  // grows with the track and that none of our own calls add to it per sample.
  constexpr double kFfmpegBound = 16.0;
  const std::vector<AllocationCase> cases{
      {mixotron::testing::fixturePath("tone_stereo_44k.mp3"), 0.0},
      {mixotron::testing::fixturePath("tone_48k.mp3"), 0.0},
      {formats / "tone_44k.flac", kFfmpegBound},
      {formats / "tone_44k.wav", kFfmpegBound},
      {formats / "tone_48k.flac", kFfmpegBound},
      {formats / "tone_44k.ogg", kFfmpegBound},
      {formats / "tone_48k.opus", kFfmpegBound},
      {formats / "tone_44k_aac.m4a", kFfmpegBound},
      {formats / "tone_44k_alac.m4a", kFfmpegBound},
  };

  for (const AllocationCase& allocation : cases) {
    const double perBlock = allocationsPerBlock(allocation.file);
    std::printf("%-20s %.2f allocations per block\n", allocation.file.filename().c_str(), perBlock);
    EXPECT_LE(perBlock, allocation.perBlock) << allocation.file;
  }
}

}  // namespace
}  // namespace mixotron::platform::decoding
