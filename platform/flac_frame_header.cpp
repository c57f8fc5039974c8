/*
 * Reads where a FLAC frame starts from its own header's coded number, and the stream's fixed block
 * size from STREAMINFO.
 */
#include "platform/flac_frame_header.h"

namespace mixotron::platform {

namespace {

// FLAC's extension of UTF-8 to 36 bits: a lead byte whose high bits count the
// continuation bytes, each holding 6 bits.
int64_t readCodedNumber(const uint8_t* bytes, size_t size) {
  if (size == 0) return -1;
  const uint8_t lead = bytes[0];
  if ((lead & 0x80) == 0) return lead;
  int extra = 0;
  for (uint8_t mask = 0x40; (lead & mask) != 0 && extra < 7; mask >>= 1) ++extra;
  // Lead 0xC5 with next byte 0x81: extra 1, value (0x05 << 6) | 0x01 = 321; a lead of 10xxxxxx
  // (extra 0) or 0xFF (extra 7) is refused.
  if (extra == 0 || extra > 6 || size < static_cast<size_t>(extra) + 1) return -1;
  int64_t value = lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return -1;
    value = (value << 6) | (bytes[i] & 0x3F);
  }
  return value;
}

}  // namespace

int64_t flacFrameFirstSample(const uint8_t* frame, size_t size, unsigned blockSize) {
  if (size < 5 || frame[0] != 0xFF || (frame[1] & 0xFE) != 0xF8) return -1;
  const bool variableBlocks = (frame[1] & 0x01) != 0;
  // The coded number follows the 2 sync bytes and 2 header bytes, so it starts at byte 4.
  const int64_t number = readCodedNumber(frame + 4, size - 4);
  if (number < 0) return -1;
  if (variableBlocks) return number;
  // Frame 3 at block size 4096 starts at sample 12288.
  return blockSize > 0 ? number * static_cast<int64_t>(blockSize) : -1;
}

unsigned flacStreamBlockSize(const uint8_t* streamInfo, size_t size) {
  if (size < 34) return 0;
  // Bytes 2 and 3, big-endian, follow the 16-bit minimum block size.
  return (static_cast<unsigned>(streamInfo[2]) << 8) | streamInfo[3];
}

}  // namespace mixotron::platform
