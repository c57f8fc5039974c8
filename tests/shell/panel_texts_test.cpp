#include "mixer/surface/panel_texts.h"

#include "mixer/deck/deck_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mixotron {
namespace {

TEST(PanelTexts, TimesAreMinutesSecondsAndTenthsAfterTheirLabel) {
  struct Case {
    const char* label;
    int tenths;
    const char* expected;
  } cases[] = {
      {"Total Time: ", 1800, "Total Time: 03:00.0"},
      {"Left: ", 1637, "Left: 02:43.7"},
      {"Spent: ", 0, "Spent: 00:00.0"},
      {"To End: ", 9, "To End: 00:00.9"},
      {"From Cue: ", 36599, "From Cue: 60:59.9"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatPanelTime(c.label, c.tenths), c.expected);
}

// A three-minute track at +10 % (pitch 4506) lasts 1636 tenths.
DeckReadout threeMinutesFast(float position) {
  DeckReadout deck;
  deck.duration = 180;
  deck.pitch = 4506;
  deck.position = position;
  deck.cuePoint = 0.5f;
  deck.startPoint = 0.125f;
  deck.endPoint = 0.875f;
  return deck;
}

TEST(PanelTexts, TimeBoxLinesFollowThePositionAgainstCueStartAndEnd) {
  struct Case {
    const char* name;
    DeckReadout deck;
    std::vector<PanelLine> expected;
  };
  DeckReadout noTrack;
  DeckReadout beforePlaying;
  beforePlaying.duration = 180;
  DeckReadout onCue = threeMinutesFast(0.5f);
  const Case cases[] = {
      {"no track", noTrack, {}},
      {"loaded, no position yet", beforePlaying, {{"Total Time: 03:00.0", 21}}},
      {"at the start, before the music",
       threeMinutesFast(0.0f),
       {{"Spent: 00:00.0", 0},
        {"Left: 02:43.7", 14},
        {"To Cue: 01:21.9", 28},
        {"To Start: 00:20.5", 42}}},
      {"exactly on the cue point",
       onCue,
       {{"Spent: 01:21.8", 0},
        {"Left: 01:21.9", 14},
        {"From Cue: 00:00.0", 28},
        {"To End: 01:01.4", 42}}},
      {"past the end of the music",
       threeMinutesFast(0.9375f),
       {{"Spent: 02:33.3", 0}, {"Left: 00:10.3", 14}, {"From Cue: 01:11.5", 28}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(timeBoxLines(c.deck), c.expected);
  }
}

TEST(PanelTexts, TempoBoxShowsOnlyTempiWithinOneTo999AtTheCurrentPitch) {
  struct Case {
    const char* name;
    float position;
    int duration;
    int pitch;
    float localBpm;
    float bpm;
    std::vector<PanelLine> expected;
  };
  const Case cases[] = {
      {"both known",
       0.5f,
       180,
       4096,
       120.0f,
       128.0f,
       {{"local: 120.0 bpm", 0}, {"global: 128.0 bpm", 20}}},
      {"at +10 %", 0.5f, 180, 4506, 0.0f, 120.0f, {{"global: 132.0 bpm", 10}}},
      {"local tempo not shown before a position",
       -1.0f,
       180,
       4096,
       120.0f,
       128.0f,
       {{"global: 128.0 bpm", 10}}},
      {"local 1 is not a tempo", 0.5f, 180, 4096, 1.0f, 0.0f, {}},
      {"local 999 is not a tempo", 0.5f, 180, 4096, 999.0f, 0.0f, {}},
      {"no track", -1.0f, -1, 4096, 120.0f, 128.0f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeckReadout deck;
    deck.position = c.position;
    deck.duration = c.duration;
    deck.pitch = c.pitch;
    deck.localBpm = c.localBpm;
    deck.bpm = c.bpm;
    EXPECT_EQ(tempoBoxLines(deck), c.expected);
  }
}

TEST(PanelTexts, NoticesHaveTheirTextsAndOtherValuesNone) {
  EXPECT_STREQ(noticeText(NOTICE_MP3_ERROR), "ERROR\nin the\nMP3 file");
  EXPECT_STREQ(noticeText(NOTICE_OPEN_FAILED), "Impossible\nto open\nthe file");
  EXPECT_STREQ(noticeText(NOTICE_EMPTY), "Drag a file\non the disc\nto load it");
  EXPECT_STREQ(noticeText(NOTICE_SOUND_LOST), "Sound card\nunplugged\nor failed");
  EXPECT_EQ(noticeText(NOTICE_NONE), nullptr);
  EXPECT_EQ(noticeText(154), nullptr);
}

TEST(PanelTexts, PitchPercentageIsAlwaysSignedWithOneDecimal) {
  EXPECT_EQ(pitchPercentText(4096), "+0.0%");
  EXPECT_EQ(pitchPercentText(3686), "-10.0%");
  EXPECT_EQ(pitchPercentText(4506), "+10.0%");
  EXPECT_EQ(pitchPercentText(4100), "+0.1%");
  EXPECT_EQ(pitchPercentText(4094), "-0.0%");
}

TEST(PanelTexts, RecordingLineShowsTheTimeWhileRecordingElseTheNote) {
  EXPECT_EQ(recordingLine(true, 0.0, ""), "REC 0:00:00");
  EXPECT_EQ(recordingLine(true, 59.97, ""), "REC 0:00:59");
  EXPECT_EQ(recordingLine(true, 3725.2, "old note"), "REC 1:02:05");
  EXPECT_EQ(recordingLine(true, 36000.0, ""), "REC 10:00:00");
  EXPECT_EQ(recordingLine(false, 12.0, "REC STOPPED: No space left on device"),
            "REC STOPPED: No space left on device");
  EXPECT_EQ(recordingLine(false, 12.0, ""), "");
}

}  // namespace
}  // namespace mixotron
