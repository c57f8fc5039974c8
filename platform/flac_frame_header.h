#pragma once

// The number of the first sample of a FLAC frame, read from the frame's own
// header. Ogg time-stamps FLAC packets poorly after a seek (FFmpeg's Ogg demuxer
// can be a whole frame off), while every FLAC frame states where it lies: the
// frame number times the stream's block size, or the sample number itself in
// streams of varying block size.

#include <cstddef>
#include <cstdint>

namespace mixotron::platform {

// `frame` holds the frame from its sync code on; `blockSize` is the stream's fixed
// block size (STREAMINFO's maximum). -1 when the bytes are no frame header.
int64_t flacFrameFirstSample(const uint8_t* frame, size_t size, unsigned blockSize);

// The maximum block size from a STREAMINFO block (FFmpeg's extradata), 0 if none.
unsigned flacStreamBlockSize(const uint8_t* streamInfo, size_t size);

}  // namespace mixotron::platform
