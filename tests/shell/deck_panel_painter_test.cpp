#include "mixer/surface/deck_panel_painter.h"

#include "mixer/browser/track_entry.h"
#include "mixer/deck/deck_host.h"
#include "mixer/surface/deck_panel_layout.h"
#include "mixer/surface/panel_geometry.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <optional>

namespace mixotron {
namespace {

const QRgb kBlank = qRgb(255, 255, 255);

// Rows and columns of a box where the frame differs from the panel background.
struct Ink {
  int top = 1 << 30;
  int bottom = -1;  // exclusive
  int left = 1 << 30;
  int right = -1;  // exclusive
  int pixels = 0;
  bool any() const { return pixels > 0; }
};

class DeckPanelPainterTest : public ::testing::Test {
 protected:
  DeckPanelPainterTest() {
    background_ = QImage(800, 300, QImage::Format_RGB32);
    for (int y = 0; y < 300; ++y) {
      for (int x = 0; x < 800; ++x) background_.setPixel(x, y, qRgb(40, x % 64, 20 + y % 32));
    }
    frame_ = QImage(800, 600, QImage::Format_RGB32);
    frame_.fill(kBlank);
    fonts_ = makePanelFonts();
  }

  Ink inkIn(const PixelRect& box, std::optional<PixelRect> part = std::nullopt) const {
    const PixelRect area = part.value_or(box);
    Ink ink;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        if (frame_.pixel(x, y) == background_.pixel(x, y)) continue;
        ++ink.pixels;
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y + 1);
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x + 1);
      }
    }
    return ink;
  }

  // Everything outside `box` (in the panel rows) is still blank.
  void expectOnlyInside(const PixelRect& box) const {
    for (int y = 0; y < 300; ++y) {
      for (int x = 0; x < 800; ++x) {
        if (box.contains(x, y)) continue;
        ASSERT_EQ(frame_.pixel(x, y), kBlank) << "outside at " << x << "," << y;
      }
    }
  }

  int maxGreenOfInk(const PixelRect& area) const {
    int green = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        if (frame_.pixel(x, y) != background_.pixel(x, y))
          green = std::max(green, qGreen(frame_.pixel(x, y)));
      }
    }
    return green;
  }

  QImage background_;
  QImage frame_;
  PanelFonts fonts_;
  DeckPanelPainter painter_{frame_, background_, fonts_};
};

// The recording line sits between the decks in a box of its own, clear of every
// place the panel gives a control, in red; an empty line leaves the box as the background has it.
TEST_F(DeckPanelPainterTest, RecordingLineIsRedInItsOwnBoxAndEmptyErases) {
  const PixelRect box = DeckPanelPainter::kRecordingBox;
  auto overlaps = [&](const PixelRect& other) {
    return box.left < other.right && other.left < box.right && box.top < other.bottom &&
           other.top < box.bottom;
  };
  for (const DeckPanelPlaces& places : kDeckPanelPlaces) {
    for (const PixelRect& place : {places.timeBox, places.tempoBox, places.titleBox,
                                   places.platter, places.pitchTextBox}) {
      EXPECT_FALSE(overlaps(place));
    }
  }
  EXPECT_FALSE(overlaps(kVolumePadRect));

  EXPECT_EQ(painter_.drawRecording("REC 0:12:34"), box);
  const Ink ink = inkIn(box);
  ASSERT_TRUE(ink.any());
  EXPECT_NEAR(ink.left - box.left, box.right - ink.right, 4);  // centred
  expectOnlyInside(box);
  int reddest = 0;
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) reddest = std::max(reddest, qRed(frame_.pixel(x, y)));
  }
  EXPECT_GT(reddest, 200);

  EXPECT_EQ(painter_.drawRecording(""), box);
  EXPECT_FALSE(inkIn(box).any());
}

TEST_F(DeckPanelPainterTest, EraseCopiesExactlyItsRectangleFromTheBackground) {
  const PixelRect rect{100, 20, 130, 45};
  EXPECT_EQ(painter_.erase(rect), rect);
  EXPECT_EQ(inkIn(rect).pixels, 0);
  expectOnlyInside(rect);
}

TEST_F(DeckPanelPainterTest, NoticeIsCentredInTheTimeBoxBothWays) {
  for (int notice : {NOTICE_MP3_ERROR, NOTICE_OPEN_FAILED, NOTICE_EMPTY, NOTICE_SOUND_LOST}) {
    SCOPED_TRACE(notice);
    frame_.fill(kBlank);
    const PixelRect box = kDeckPanelPlaces[1].timeBox;
    EXPECT_EQ(painter_.drawTimeBox(1, notice, DeckReadout{}), box);
    const Ink ink = inkIn(box);
    ASSERT_TRUE(ink.any());
    EXPECT_NEAR(ink.top - box.top, box.bottom - ink.bottom, 4);
    EXPECT_NEAR(ink.left - box.left, box.right - ink.right, 4);
    EXPECT_GT(ink.bottom - ink.top, box.height() / 2);  // three lines
    expectOnlyInside(box);
  }
}

TEST_F(DeckPanelPainterTest, TimeBoxWithoutNoticeShowsRightAlignedLinesOrNothing) {
  const PixelRect box = kDeckPanelPlaces[0].timeBox;
  painter_.drawTimeBox(0, NOTICE_NONE, DeckReadout{});
  EXPECT_FALSE(inkIn(box).any());  // no track

  painter_.drawTimeBox(0, 154, DeckReadout{});
  EXPECT_FALSE(inkIn(box).any());  // a notice without text

  DeckReadout playing;
  playing.duration = 180;
  playing.position = 0.25f;
  playing.endPoint = 0.9f;
  painter_.drawTimeBox(0, NOTICE_NONE, playing);
  const Ink ink = inkIn(box);
  ASSERT_TRUE(ink.any());
  EXPECT_GE(ink.right, box.right - 2);
  EXPECT_LT(ink.top, box.top + 4);
  // Four lines, the last one 42 rows below the first.
  EXPECT_TRUE(inkIn(box, PixelRect{box.left, box.top + 42, box.right, box.bottom}).any());
  expectOnlyInside(box);
}

TEST_F(DeckPanelPainterTest, TempoBoxIsEmptyWithoutAKnownTempo) {
  const PixelRect box = kDeckPanelPlaces[0].tempoBox;
  DeckReadout readout;
  readout.duration = 200;
  readout.position = 0.1f;
  painter_.drawTempoBox(0, readout);
  EXPECT_FALSE(inkIn(box).any());
  readout.bpm = 128.0f;
  painter_.drawTempoBox(0, readout);
  const Ink ink = inkIn(box);
  ASSERT_TRUE(ink.any());
  EXPECT_GE(ink.top, box.top + 10);  // the global line alone sits 10 rows down
  expectOnlyInside(box);
}

TEST_F(DeckPanelPainterTest, TitleShowsTheArtistInDarkGreenAboveTheTitle) {
  const PixelRect box = kDeckPanelPlaces[0].titleBox;
  const PixelRect artistLine{box.left, box.top, box.right, box.top + kArtistLineHeight};
  const PixelRect titleLine{box.left, box.top + kArtistLineHeight, box.right, box.bottom};

  TrackEntry entry;
  entry.artist = "The Orbitals";
  entry.title = "Night Drive";
  painter_.drawTitle(0, &entry);
  EXPECT_TRUE(inkIn(box, artistLine).any());
  EXPECT_TRUE(inkIn(box, titleLine).any());
  EXPECT_LE(maxGreenOfInk(artistLine), 140);
  EXPECT_GE(maxGreenOfInk(titleLine), 200);
  expectOnlyInside(box);
}

TEST_F(DeckPanelPainterTest, TitleWithoutArtistWrapsOverBothLines) {
  const PixelRect box = kDeckPanelPlaces[1].titleBox;
  TrackEntry entry;
  entry.title = "A rather long title that cannot fit on one line of the box";
  painter_.drawTitle(1, &entry);
  EXPECT_TRUE(inkIn(box, PixelRect{box.left, box.top, box.right, box.top + 12}).any());
  EXPECT_TRUE(inkIn(box, PixelRect{box.left, box.top + 14, box.right, box.bottom}).any());
  EXPECT_GE(maxGreenOfInk(box), 200);
  expectOnlyInside(box);

  frame_.fill(kBlank);
  TrackEntry nameless;
  painter_.drawTitle(1, &nameless);
  EXPECT_FALSE(inkIn(box).any());
  painter_.drawTitle(1, nullptr);
  EXPECT_FALSE(inkIn(box).any());
}

TEST_F(DeckPanelPainterTest, PlatterHandIsRedrawnFromAClearPlatter) {
  const PixelRect platter = kDeckPanelPlaces[0].platter;
  const int centreX = platter.left + kPlatterHandLength;
  painter_.drawPlatter(0, platterHandEnd(0.0f), QPen(Qt::white));
  EXPECT_EQ(frame_.pixel(centreX, platter.top + 10), qRgb(255, 255, 255));
  EXPECT_EQ(frame_.pixel(centreX, platter.top + 130),
            background_.pixel(centreX, platter.top + 130));

  painter_.drawPlatter(0, platterHandEnd(0.5f), QPen(Qt::white));
  EXPECT_EQ(frame_.pixel(centreX, platter.top + 10), background_.pixel(centreX, platter.top + 10));
  EXPECT_EQ(frame_.pixel(centreX, platter.top + 130), qRgb(255, 255, 255));
  expectOnlyInside(platter);
}

TEST_F(DeckPanelPainterTest, MarkerIsCutOutByItsMaskThenFilled) {
  QImage mask(4, 4, QImage::Format_RGB32);
  mask.fill(Qt::white);
  QImage marker(4, 4, QImage::Format_RGB32);
  marker.fill(Qt::black);
  mask.setPixel(1, 1, qRgb(0, 0, 0));
  marker.setPixel(1, 1, qRgb(255, 0, 0));
  const PixelRect drawn = painter_.drawMarker({50, 60}, marker, mask);
  EXPECT_EQ(drawn, (PixelRect{50, 60, 54, 64}));
  EXPECT_EQ(frame_.pixel(51, 61), qRgb(255, 0, 0));
  EXPECT_EQ(frame_.pixel(50, 60), kBlank);  // outside the shape the frame shows through
  EXPECT_EQ(frame_.pixel(53, 63), kBlank);
}

TEST_F(DeckPanelPainterTest, RingSetsItsTwelvePixels) {
  painter_.drawRing({400, 150});
  int ringPixels = 0;
  for (int y = 145; y < 156; ++y) {
    for (int x = 395; x < 406; ++x) {
      if (frame_.pixel(x, y) == DeckPanelPainter::kRingColour.rgb()) ++ringPixels;
    }
  }
  EXPECT_EQ(ringPixels, kRingPixelCount);
  for (const PixelPoint& offset : kRingOffsets) {
    EXPECT_EQ(frame_.pixel(400 + offset.x, 150 + offset.y), DeckPanelPainter::kRingColour.rgb());
  }
  EXPECT_EQ(frame_.pixel(400, 150), kBlank);
  EXPECT_EQ(frame_.pixel(402, 152), kBlank);
}

TEST_F(DeckPanelPainterTest, PitchPercentageIsWrittenInBlackInItsBox) {
  const PixelRect box = kDeckPanelPlaces[0].pitchTextBox;
  painter_.drawPitchText(0, 4506);
  ASSERT_TRUE(inkIn(box).any());
  int darkest = 255;
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x)
      darkest = std::min(darkest, qGray(frame_.pixel(x, y)));
  }
  EXPECT_LT(darkest, 40);
  expectOnlyInside(box);
}

// The key-lock mark of each deck sits clear of every place the panel gives a control (the platter
// is erased whole as its hand turns, so a mark overlapping it would flicker), is
// drawn in its own box only, and is erased when key lock goes off.
TEST_F(DeckPanelPainterTest, KeyLockMarkIsDrawnInItsOwnBoxAndOffErases) {
  for (int deck : {0, 1}) {
    SCOPED_TRACE(deck);
    const PixelRect box = DeckPanelPainter::kKeyLockBoxes[deck];
    auto overlaps = [&](const PixelRect& other) {
      return box.left < other.right && other.left < box.right && box.top < other.bottom &&
             other.top < box.bottom;
    };
    for (const DeckPanelPlaces& places : kDeckPanelPlaces) {
      for (const PixelRect& place : {places.timeBox, places.tempoBox, places.titleBox,
                                     places.platter, places.pitchTextBox}) {
        EXPECT_FALSE(overlaps(place));
      }
    }
    EXPECT_FALSE(overlaps(DeckPanelPainter::kRecordingBox));
    EXPECT_FALSE(overlaps(kVolumePadRect));

    frame_.fill(kBlank);
    EXPECT_EQ(painter_.drawKeyLock(deck, true), box);
    ASSERT_TRUE(inkIn(box).any());
    expectOnlyInside(box);
    EXPECT_GT(maxGreenOfInk(box), 200);  // yellow, as the tempos
    EXPECT_EQ(painter_.drawKeyLock(deck, false), box);
    EXPECT_FALSE(inkIn(box).any());
  }
}

}  // namespace
}  // namespace mixotron
