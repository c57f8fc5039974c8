#include "mixer/screen/scope_presentation.h"

#include "mixer/screen/direct_draw_display.h"
#include "mixer/screen/display.h"
#include "mixer/screen/gdi_display.h"
#include "mixer/screen/screen_regions.h"
#include "mixer/screen/screen_window.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <memory>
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

// A window that takes the stage it is given and ignores the display thread.
class PlainWindow : public ScreenWindow {
 public:
  QWidget& widget() override { return widget_; }
  void setStage(QWidget*) override {}
  void showScope() override {}

 private:
  QWidget widget_;
};

// How a 5-6-5 screen shows the colour word.
QRgb onScreen(uint16_t word) {
  QImage pixel(1, 1, QImage::Format_RGB16);
  *reinterpret_cast<uint16_t*>(pixel.scanLine(0)) = word;
  return pixel.pixel(0, 0);
}

// Both back-ends show one picture: yellow where the graphs overlap, the other
// deck red and the active deck green above it, each as bright as a 5-6-5 screen
// shows it (a window reading the words as 5-5-5 would show them dimmer).
TEST(ScopePresentation, BothBackEndsShowTheColourWordsOfA565Screen) {
  CrossingSeries series;
  for (bool fullScreen : {true, false}) {
    SCOPED_TRACE(fullScreen ? "full screen" : "window");
    PlainWindow window;
    std::string fatal;
    std::unique_ptr<Display> display;
    if (fullScreen) {
      display = std::make_unique<DirectDrawDisplay>(series, window, fatal);
    } else {
      display = std::make_unique<GdiDisplay>(series, window, fatal);
    }
    ASSERT_EQ(fatal, "");
    display->drawScope();
    QImage shown(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
    shown.fill(Qt::blue);
    QPainter painter(&shown);
    presentScope(painter, *display);
    painter.end();

    const int bottom = kBeatDisplayRect.bottom - 1;
    const int left = kBeatDisplayRect.left + 10;
    const int right = kBeatDisplayRect.right - 10;
    EXPECT_EQ(shown.pixel(left, bottom - 30), onScreen(SCOPE_BOTH));
    EXPECT_EQ(shown.pixel(left, bottom - 90), onScreen(SCOPE_OTHER_ABOVE));
    EXPECT_EQ(shown.pixel(right, bottom - 90), onScreen(SCOPE_ACTIVE_ABOVE));
    EXPECT_EQ(shown.pixel(left, bottom - 130), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(kBeatDisplayRect.left - 1, bottom), qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(kBeatDisplayRect.right, bottom), qRgb(0, 0, 255));
  }
}

}  // namespace
}  // namespace mixotron
