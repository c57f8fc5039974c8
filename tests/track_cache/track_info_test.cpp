#include "mixer/deck/track_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mixotron {
namespace {

TEST(TrackInfoTest, EncodesEveryFieldLittleEndianAtItsOffset) {
  TrackInfo info;
  info.sizeKey = 0x11223344u;
  info.nameSum = -2;
  info.bpm = 1.0f;          // 0x3f800000
  info.startPoint = 0.5f;   // 0x3f000000
  info.endPoint = 2.0f;     // 0x40000000
  info.cuePoint = -0.0f;    // 0x80000000
  info.startPeak = 0x01020304;
  info.endPeak = -1;
  info.bpmConfidence = TrackInfo::kUserFixedConfidence;
  info.peakMax = 1;
  info.dateStamp = 2048260;  // 0x001f4104
  info.detectorMode = 1;

  uint8_t bytes[TrackInfo::kRecordSize];
  info.encode(bytes);
  const uint8_t expected[TrackInfo::kRecordSize] = {
      0x44, 0x33, 0x22, 0x11, 0xfe, 0xff, 0xff, 0xff, 0x00, 0x00, 0x80, 0x3f,
      0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x80,
      0x04, 0x03, 0x02, 0x01, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f,
      0x01, 0x00, 0x00, 0x00, 0x04, 0x41, 0x1f, 0x00, 0x01, 0x00, 0x00, 0x00};
  for (size_t i = 0; i < TrackInfo::kRecordSize; ++i) {
    EXPECT_EQ(bytes[i], expected[i]) << "byte " << i;
  }
  EXPECT_EQ(TrackInfo::decode(bytes), info);
}

TEST(TrackInfoTest, DateStampPacksYearMonthAndDay) {
  EXPECT_EQ(dateStampOf(2000, 4, 4), 2048260);
  EXPECT_LT(dateStampOf(2026, 12, 31), dateStampOf(2027, 1, 1));
  EXPECT_GT(todayDateStamp(), dateStampOf(2026, 1, 1));
}

TEST(TrackInfoTest, SanitizedRepairsOnlyImpossibleValues) {
  TrackInfo sound;
  sound.sizeKey = 1000;
  sound.bpm = 128.0f;
  sound.startPoint = 0.01f;
  sound.endPoint = 0.99f;
  sound.cuePoint = 0.25f;
  sound.startPeak = 40;
  sound.endPeak = 30;
  sound.bpmConfidence = 12;
  sound.peakMax = 90;
  EXPECT_EQ(sound.sanitized(), sound);

  TrackInfo broken = sound;
  broken.bpm = std::numeric_limits<float>::quiet_NaN();
  broken.startPoint = 1e30f;
  broken.endPoint = -0.5f;
  broken.cuePoint = std::numeric_limits<float>::infinity();
  broken.peakMax = 0;
  broken.startPeak = -7;
  TrackInfo repaired = broken.sanitized();
  EXPECT_EQ(repaired.bpm, 0.0f);
  EXPECT_EQ(repaired.bpmConfidence, 0);
  EXPECT_EQ(repaired.startPoint, 0.0f);
  EXPECT_EQ(repaired.endPoint, 0.0f);
  EXPECT_EQ(repaired.cuePoint, 0.0f);
  EXPECT_EQ(repaired.peakMax, 1);
  EXPECT_EQ(repaired.startPeak, 0);
  EXPECT_EQ(repaired.sizeKey, sound.sizeKey);
}

}  // namespace
}  // namespace mixotron
