#pragma once

#include <cstddef>
#include <cstdint>

namespace mixotron {

// What the mixer has learnt about one track, exactly as one 48-byte record of the
// track info cache file stores it (all fields little-endian, in this order). A track
// is known only by the size of its file and a checksum of its file name.
struct TrackInfo {
  static constexpr size_t kRecordSize = 48;
  // `bpmConfidence` of a tempo the user fixed by hand: no measurement overrides it.
  static constexpr int32_t kUserFixedConfidence = 2147483647;

  uint32_t sizeKey = 0;       // file size in bytes; 0 = nothing to store
  int32_t nameSum = 0;        // signed byte sum of the file name
  float bpm = 0.0f;           // tempo; 0 = not yet measured
  float startPoint = 0.0f;    // position (0..1) where the music starts
  float endPoint = 0.0f;      // position where the music ends
  float cuePoint = 0.0f;      // the user's cue point; 0 = none
  int32_t startPeak = 0;      // onset strength at startPoint
  int32_t endPeak = 0;        // onset strength at endPoint
  int32_t bpmConfidence = 0;  // run length of consistent tempo estimates
  int32_t peakMax = 1;        // strongest onset in the track, at least 1
  int32_t dateStamp = 0;      // (year * 16 + month) * 64 + day of the last store
  int32_t detectorMode = 0;   // beat detection setting the peaks were measured with

  void encode(uint8_t out[kRecordSize]) const;
  static TrackInfo decode(const uint8_t in[kRecordSize]);

  // A copy whose values are safe for the engine and the screens to use. The cache
  // file can be damaged or hand-made: a NaN tempo, a position of 1e30 or a zero
  // peakMax (a divisor) would otherwise travel into seeks and arithmetic. Sound
  // records come back unchanged.
  TrackInfo sanitized() const;

  bool operator==(const TrackInfo&) const = default;
};

// The date stamp of a day: (year * 16 + month) * 64 + day; 4 April 2000 gives 2048260.
int32_t dateStampOf(int year, int month, int day);
// The date stamp of today's local date.
int32_t todayDateStamp();

}  // namespace mixotron
