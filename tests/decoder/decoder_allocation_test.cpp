// What decoder_decode allocates once a file is open: nothing for MP3 (at 44100 Hz
// and resampled), and for the FFmpeg formats only what libavformat gives each
// packet it reads (see platform/ffmpeg_source.h). This program replaces C's
// allocation functions and operator new with counting versions.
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

extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* memory, size_t size);
extern "C" void* __libc_memalign(size_t alignment, size_t size);
extern "C" void __libc_free(void* memory);

namespace {

std::atomic<bool> armed{false};
std::atomic<int> allocations{0};

void noteAllocation() {
  if (armed.load(std::memory_order_relaxed)) allocations.fetch_add(1);
}

}  // namespace

extern "C" void* malloc(size_t size) {
  noteAllocation();
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
  noteAllocation();
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* memory, size_t size) {
  noteAllocation();
  return __libc_realloc(memory, size);
}
// FFmpeg's av_malloc.
extern "C" int posix_memalign(void** memory, size_t alignment, size_t size) {
  noteAllocation();
  *memory = __libc_memalign(alignment, size);
  return *memory != nullptr || size == 0 ? 0 : ENOMEM;
}
extern "C" void* aligned_alloc(size_t alignment, size_t size) {
  noteAllocation();
  return __libc_memalign(alignment, size);
}
extern "C" void* memalign(size_t alignment, size_t size) {
  noteAllocation();
  return __libc_memalign(alignment, size);
}

void* operator new(size_t size) {
  noteAllocation();
  if (void* memory = __libc_malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { __libc_free(memory); }
void operator delete[](void* memory) noexcept { __libc_free(memory); }
void operator delete(void* memory, size_t) noexcept { __libc_free(memory); }
void operator delete[](void* memory, size_t) noexcept { __libc_free(memory); }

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
  allocations.store(0);
  armed.store(true);
  const int decoded = decodeBlocks(40);
  armed.store(false);
  EXPECT_EQ(decoded, 40);
  return allocations.load() / 40.0;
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
