#include "mixer/screen/window_composition.h"

#include "mixer/screen/screen_regions.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace mixotron {
namespace {

constexpr int kTopTag = 10;
constexpr int kPressedTag = 20;
constexpr int kFrameTag = 30;
const QRgb kUntouched = qRgb(255, 0, 255);

// A source whose every pixel says which source it is and where in it it lies.
QImage taggedSource(int tag, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(tag, x % 256, y % 256));
  }
  return image;
}

QRgb fromSource(int tag, int x, int y) { return qRgb(tag, x % 256, y % 256); }

class WindowCompositionTest : public ::testing::Test {
 protected:
  QImage compose(const QRect& update, int view) {
    QImage window(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
    window.fill(kUntouched);
    QPainter painter(&window);
    composeWindow(painter, update, {top_, pressed_, frame_, view});
    return window;
  }

  QImage top_ = taggedSource(kTopTag, 800, 300);
  QImage pressed_ = taggedSource(kPressedTag, 800, 50);
  QImage frame_ = taggedSource(kFrameTag, 800, 600);
};

bool inBeatDisplay(int x, int y) { return kBeatDisplayRect.contains(x, y); }

TEST_F(WindowCompositionTest, LowerHalfComesFromTheFrame300RowsHigher) {
  const QImage window = compose(QRect(0, 300, 800, 300), 1);
  for (int y = 0; y < 600; y += 7) {
    for (int x = 0; x < 800; x += 13) {
      const QRgb expected = y >= 300 ? fromSource(kFrameTag, x, y - 300) : kUntouched;
      ASSERT_EQ(window.pixel(x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(WindowCompositionTest, ToolbarStripShowsTheCurrentViewsIconPressed) {
  for (int view = 0; view < kViewCount; ++view) {
    SCOPED_TRACE(view);
    const QImage window = compose(QRect(0, 0, 800, 50), view);
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 800; ++x) {
        QRgb expected = fromSource(kTopTag, x, y);
        if (kViewIconRects[view].contains(x, y)) expected = fromSource(kPressedTag, x, y);
        if (y >= 50 || inBeatDisplay(x, y)) expected = kUntouched;
        ASSERT_EQ(window.pixel(x, y), expected) << x << "," << y;
      }
    }
  }
}

TEST_F(WindowCompositionTest, UpdateCrossingRow300IsSplitBetweenTheTwoSources) {
  const QImage window = compose(QRect(10, 280, 15, 40), 2);
  for (int y = 270; y < 330; ++y) {
    for (int x = 0; x < 40; ++x) {
      QRgb expected = kUntouched;
      if (x >= 10 && x < 25 && y >= 280 && y < 320) {
        expected = y < 300 ? fromSource(kTopTag, x, y) : fromSource(kFrameTag, x, y - 300);
      }
      ASSERT_EQ(window.pixel(x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(WindowCompositionTest, BeatDisplayIsNeverPaintedFromTheTopImage) {
  for (int view = 0; view < kViewCount; ++view) {
    SCOPED_TRACE(view);
    const QImage window = compose(QRect(0, 0, 800, 600), view);
    for (int y = kBeatDisplayRect.top; y < kBeatDisplayRect.bottom; ++y) {
      for (int x = kBeatDisplayRect.left; x < kBeatDisplayRect.right; ++x) {
        ASSERT_EQ(window.pixel(x, y), kUntouched) << x << "," << y;
      }
    }
    EXPECT_EQ(window.pixel(31, 100), fromSource(kTopTag, 31, 100));
    EXPECT_EQ(window.pixel(767, 100), fromSource(kTopTag, 767, 100));
    EXPECT_EQ(window.pixel(100, 289), fromSource(kTopTag, 100, 289));
  }
}

}  // namespace
}  // namespace mixotron
