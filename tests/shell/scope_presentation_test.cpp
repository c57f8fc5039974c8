#include "mixer/screen/scope_presentation.h"

#include "mixer/screen/display.h"
#include "mixer/screen/screen_regions.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <string>

namespace mixotron {
namespace {

// Other deck 120, active deck 60 in the left half; the reverse in the right half.
class CrossingSeries : public ScopeSource {
 public:
  void fillScopeSeries(int others[kScopeColumns], int active[kScopeColumns]) const override {
    for (int i = 0; i < kScopeColumns; ++i) {
      others[i] = i < kScopeColumns / 2 ? 120 : 60;
      active[i] = i < kScopeColumns / 2 ? 60 : 120;
    }
  }
};

class NoScreen : public ScopeScreen {
 public:
  void showScope() override {}
};

// A back-end drawn by hand from the test: its thread stays idle.
class HandDrawnDisplay : public Display {
 public:
  HandDrawnDisplay(const ScopeSource& source, ScopeScreen& screen, std::string& fatal,
                   ScopePixelLayout layout)
      : Display(source, screen, fatal), layout_(layout) {}
  ~HandDrawnDisplay() override { stopThread(); }
  void drawScope() override { renderScope(); }
  void leaveScreen() override {}
  void enterScreen() override {}
  ScopePixelLayout pixelLayout() const override { return layout_; }

 private:
  ScopePixelLayout layout_;
};

bool yellow(QRgb c) { return qRed(c) > 120 && qGreen(c) > 150 && qBlue(c) < 40; }
bool red(QRgb c) { return qRed(c) > 120 && qGreen(c) < 40 && qBlue(c) < 40; }
bool green(QRgb c) { return qRed(c) < 40 && qGreen(c) > 150 && qBlue(c) < 40; }

TEST(ScopePresentation, BothBackEndsShowOverlapYellowOtherDeckRedActiveDeckGreen) {
  CrossingSeries series;
  NoScreen screen;
  for (ScopePixelLayout layout : {ScopePixelLayout::Rgb565, ScopePixelLayout::Rgb555}) {
    SCOPED_TRACE(layout == ScopePixelLayout::Rgb565 ? "full screen" : "window");
    std::string fatal;
    HandDrawnDisplay display(series, screen, fatal, layout);
    display.drawScope();
    QImage window(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
    window.fill(Qt::blue);
    QPainter painter(&window);
    presentScope(painter, display);
    painter.end();

    const int bottom = kBeatDisplayRect.bottom - 1;
    const int left = kBeatDisplayRect.left + 10;
    const int right = kBeatDisplayRect.right - 10;
    EXPECT_TRUE(yellow(window.pixel(left, bottom - 30)));
    EXPECT_TRUE(red(window.pixel(left, bottom - 90)));     // the other deck above
    EXPECT_TRUE(green(window.pixel(right, bottom - 90)));  // the active deck above
    EXPECT_EQ(window.pixel(left, bottom - 130), qRgb(0, 0, 0));
    EXPECT_EQ(window.pixel(kBeatDisplayRect.left - 1, bottom), qRgb(0, 0, 255));
    EXPECT_EQ(window.pixel(kBeatDisplayRect.right, bottom), qRgb(0, 0, 255));
  }
}

}  // namespace
}  // namespace mixotron
