#include "mixer/deck/track_info.h"

#include <bit>
#include <cmath>
#include <ctime>

namespace mixotron {

namespace {

void putWord(uint8_t* out, uint32_t word) {
  out[0] = static_cast<uint8_t>(word);
  out[1] = static_cast<uint8_t>(word >> 8);
  out[2] = static_cast<uint8_t>(word >> 16);
  out[3] = static_cast<uint8_t>(word >> 24);
}

uint32_t getWord(const uint8_t* in) {
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
         static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

void putInt(uint8_t* out, int32_t value) { putWord(out, static_cast<uint32_t>(value)); }
void putFloat(uint8_t* out, float value) { putWord(out, std::bit_cast<uint32_t>(value)); }
int32_t getInt(const uint8_t* in) { return static_cast<int32_t>(getWord(in)); }
float getFloat(const uint8_t* in) { return std::bit_cast<float>(getWord(in)); }

float sanePosition(float position) {
  return std::isfinite(position) && position >= 0.0f && position <= 1.0f ? position : 0.0f;
}

}  // namespace

void TrackInfo::encode(uint8_t out[kRecordSize]) const {
  putWord(out + 0, sizeKey);
  putInt(out + 4, nameSum);
  putFloat(out + 8, bpm);
  putFloat(out + 12, startPoint);
  putFloat(out + 16, endPoint);
  putFloat(out + 20, cuePoint);
  putInt(out + 24, startPeak);
  putInt(out + 28, endPeak);
  putInt(out + 32, bpmConfidence);
  putInt(out + 36, peakMax);
  putInt(out + 40, dateStamp);
  putInt(out + 44, detectorMode);
}

TrackInfo TrackInfo::decode(const uint8_t in[kRecordSize]) {
  TrackInfo info;
  info.sizeKey = getWord(in + 0);
  info.nameSum = getInt(in + 4);
  info.bpm = getFloat(in + 8);
  info.startPoint = getFloat(in + 12);
  info.endPoint = getFloat(in + 16);
  info.cuePoint = getFloat(in + 20);
  info.startPeak = getInt(in + 24);
  info.endPeak = getInt(in + 28);
  info.bpmConfidence = getInt(in + 32);
  info.peakMax = getInt(in + 36);
  info.dateStamp = getInt(in + 40);
  info.detectorMode = getInt(in + 44);
  return info;
}

TrackInfo TrackInfo::sanitized() const {
  // No tempo the analysis or the user can set comes near 1000 beats per minute.
  constexpr float kImpossibleBpm = 1000.0f;
  TrackInfo info = *this;
  if (!std::isfinite(info.bpm) || info.bpm < 0.0f || info.bpm >= kImpossibleBpm) {
    info.bpm = 0.0f;
    info.bpmConfidence = 0;
  }
  info.startPoint = sanePosition(info.startPoint);
  info.endPoint = sanePosition(info.endPoint);
  info.cuePoint = sanePosition(info.cuePoint);
  if (info.peakMax < 1) info.peakMax = 1;
  if (info.startPeak < 0) info.startPeak = 0;
  if (info.endPeak < 0) info.endPeak = 0;
  if (info.bpmConfidence < 0) info.bpmConfidence = 0;
  return info;
}

int32_t dateStampOf(int year, int month, int day) { return (year * 16 + month) * 64 + day; }

int32_t todayDateStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return dateStampOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace mixotron
