#include "mixer/screen/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace mixotron {
namespace {

using namespace std::chrono_literals;

class FixedSeries : public ScopeSource {
 public:
  void fillScopeSeries(int others[kScopeColumns], int active[kScopeColumns]) const override {
    std::fill(others, others + kScopeColumns, 20);
    std::fill(active, active + kScopeColumns, 100);
  }
};

class CountingScreen : public ScopeScreen {
 public:
  void showScope() override { shown.fetch_add(1); }
  std::atomic<int> shown{0};
};

// A back-end whose refresh takes a while, so that a pause requested during one
// has something to wait for.
class SlowDisplay : public Display {
 public:
  SlowDisplay(const ScopeSource& source, ScopeScreen& screen, std::string& fatal)
      : Display(source, screen, fatal) {}
  ~SlowDisplay() override { stopThread(); }

  void drawScope() override {
    inRefresh.store(true);
    std::this_thread::sleep_for(3ms);
    renderScope();
    refreshes.fetch_add(1);
    inRefresh.store(false);
  }
  void leaveScreen() override {}
  void enterScreen() override {}

  std::atomic<bool> inRefresh{false};
  std::atomic<int> refreshes{0};
};

template <typename Condition>
bool waitFor(Condition done) {
  const auto end = std::chrono::steady_clock::now() + 3s;
  while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
  return done();
}

class DisplayTest : public ::testing::Test {
 protected:
  FixedSeries source_;
  CountingScreen screen_;
  std::string fatal_;
};

TEST_F(DisplayTest, RefreshesOnlyWhileRunningAndShowsEachNewPicture) {
  SlowDisplay display(source_, screen_, fatal_);
  ASSERT_TRUE(fatal_.empty());
  ASSERT_TRUE(display.hasThread());
  display.publish();
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(display.refreshes.load(), 0);  // idle

  display.state.store(DISPLAY_RUNNING);
  ASSERT_TRUE(waitFor([&] { return display.refreshes.load() >= 2; }));
  EXPECT_GE(screen_.shown.load(), 2);
  const uint16_t* picture = display.newestPicture();
  const uint16_t* bottom = picture + (kScopeRows - 1) * kScopeRowWords;
  EXPECT_EQ(bottom[0], SCOPE_BOTH);
  EXPECT_EQ(bottom[-21 * kScopeRowWords], SCOPE_ACTIVE_ABOVE);
}

TEST_F(DisplayTest, PauseRefreshReturnsWithNoRefreshUnderWayAndNoneStarting) {
  SlowDisplay display(source_, screen_, fatal_);
  display.publish();
  display.state.store(DISPLAY_RUNNING);
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(waitFor([&] { return display.inRefresh.load(); }));
    display.pauseRefresh();
    EXPECT_EQ(display.state.load(), DISPLAY_IDLE);
    EXPECT_FALSE(display.inRefresh.load());
    const int refreshes = display.refreshes.load();
    std::this_thread::sleep_for(40ms);
    EXPECT_EQ(display.refreshes.load(), refreshes);
    display.state.store(DISPLAY_RUNNING);
  }
}

TEST_F(DisplayTest, PauseRefreshWhileNotRunningLeavesTheStateAlone) {
  SlowDisplay display(source_, screen_, fatal_);
  display.publish();
  display.pauseRefresh();
  EXPECT_EQ(display.state.load(), DISPLAY_IDLE);
  EXPECT_EQ(display.refreshes.load(), 0);
}

TEST_F(DisplayTest, NothingIsDrawnBeforeTheBackEndIsPublished) {
  SlowDisplay display(source_, screen_, fatal_);
  display.state.store(DISPLAY_RUNNING);
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(display.refreshes.load(), 0);
  // A pause is still acknowledged.
  display.pauseRefresh();
  EXPECT_EQ(display.state.load(), DISPLAY_IDLE);
}

TEST_F(DisplayTest, DestructionStopsTheThreadEvenInTheMiddleOfRunning) {
  int refreshes = 0;
  {
    SlowDisplay display(source_, screen_, fatal_);
    display.publish();
    display.state.store(DISPLAY_RUNNING);
    ASSERT_TRUE(waitFor([&] { return display.refreshes.load() >= 1; }));
    refreshes = display.refreshes.load();
  }
  const int shown = screen_.shown.load();
  std::this_thread::sleep_for(40ms);
  EXPECT_EQ(screen_.shown.load(), shown);
  EXPECT_GE(refreshes, 1);
}

}  // namespace
}  // namespace mixotron
