// The decoder layer on damaged music files of every format (MP3 through libmpg123;
// FLAC, Ogg Vorbis and Opus, WAV, AIFF, MP4 with AAC or ALAC, raw AAC through
// FFmpeg; the format is told by the content, so one target takes them all, and the
// seed corpus holds a tiny file of each): a deck loads whatever file the DJ drops
// on it. Opening, decoding, seeking and decoding again must end or refuse the
// stream with a result code, never crash, hang or write past a block.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/decoder_handle.h"
#include "platform/mp3_decoder.h"

namespace {

using namespace mixotron::platform;
using mixotron::fuzz::require;

// Work per input stays small: a damaged file is as likely to break in its first
// blocks as in its hundredth, and the fuzzer needs many inputs a second.
constexpr int kBlocksPerPass = 24;
// decoder_decode promises never to answer "try again" more than a bounded number
// of times in a row; this is well above that bound.
constexpr int kMaxTryAgainInARow = 64;

// A guard after the block: a decoder that writes past 4608 bytes shows up even
// where AddressSanitizer cannot see (inside the uninstrumented library).
constexpr size_t kGuardBytes = 64;
constexpr uint8_t kGuardByte = 0xA5;

void checkRecords(Mp3Decoder* decoder) {
  const DecoderInputInfo info = decoder_input_info(decoder);
  require(info.channels == 1 || info.channels == 2, "an open stream with no channel count");
  require(info.frames > 0, "an open stream without frames");
  // Both come from one frame count; the frames saturate at 2^32 - 1, the seconds
  // (27 hours later) do not.
  if (info.frames < UINT32_MAX) {
    require(info.duration == info.frames / kDecoderOutputRate, "the length records disagree");
  }
  const float position = decoder_status(decoder).position;
  require(position >= 0.0f && position <= 1.0f, "a position outside the track");
}

// Decodes up to `blocks` blocks; false once the stream is over.
bool decodeBlocks(Mp3Decoder* decoder, int blocks) {
  alignas(16) uint8_t buffer[kDecoderStereoBlockBytes + kGuardBytes];
  std::memset(buffer + kDecoderStereoBlockBytes, kGuardByte, kGuardBytes);
  const uint32_t channels = decoder_input_info(decoder).channels;
  int tryAgainInARow = 0;
  for (int decoded = 0; decoded < blocks;) {
    const int result = decoder_decode(decoder, decoded % 2 == 0 ? buffer : nullptr);
    if (result == kDecoderTryAgain) {
      require(++tryAgainInARow <= kMaxTryAgainInARow, "the decoder keeps asking to try again");
      continue;
    }
    tryAgainInARow = 0;
    if (result != kDecoderSuccess) {
      require(result == kDecoderEndOfStream || result == kDecoderErrorRead ||
                  result == kDecoderErrorSeek,
              "decoding ended with an unexpected result");
      return false;
    }
    const uint32_t size = decoder_output_buffer_info(decoder).size;
    const int expected = channels == 2 ? kDecoderStereoBlockBytes : kDecoderMonoBlockBytes;
    require(size == static_cast<uint32_t>(expected),
            "a block of the wrong size");
    for (size_t i = 0; i < kGuardBytes; ++i) {
      require(buffer[kDecoderStereoBlockBytes + i] == kGuardByte, "a block overran its buffer");
    }
    checkRecords(decoder);
    ++decoded;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = (mixotron::fuzz::scratchFolder() / "track.mp3").string();
  mixotron::fuzz::writeFile(path, mixotron::fuzz::asText(data, size));

  DecoderHandle handle;
  Mp3Decoder* decoder = handle.get();
  require(decoder != nullptr, "no decoder");
  require(decoder_input_new(decoder, path.c_str(), -1) == kDecoderSuccess, "the path was refused");
  const int opened = decoder_input_open(decoder);
  if (opened <= kDecoderRefusedBound) {
    require(decoder_input_info(decoder).frames == 0, "a refused file left its records");
    require(decoder_decode(decoder, nullptr) == kDecoderErrorNoInput, "a refused file decodes");
    return 0;
  }
  require(opened == kDecoderSuccess, "an unexpected result of opening");
  checkRecords(decoder);
  decodeBlocks(decoder, kBlocksPerPass);
  // Where a deck seeks: a cue point, the end (a stream that had ended restarts), the
  // start, and what a damaged cache record could still hand over.
  for (float position : {0.5f, 1.0f, 0.0f, 0.999f, std::numeric_limits<float>::quiet_NaN(),
                         -3.0f, std::numeric_limits<float>::infinity()}) {
    const int result = decoder_input_seek_to_position(decoder, position);
    require(result == kDecoderSuccess || result == kDecoderErrorSeek, "an unexpected seek result");
    if (result == kDecoderSuccess) checkRecords(decoder);
    decodeBlocks(decoder, 4);
  }
  return 0;
}
