// The mixing table on the joystick port: the axis mapping, the poller that turns
// readings into window messages, and a started mixer driven by a stand-in joystick.
#include "mixer/app/joystick_poller.h"
#include "mixer/app/main_window.h"
#include "mixer/app/mixer_app.h"
#include "mixer/app/window_message_event.h"
#include "mixer/app/window_messages.h"
#include "mixer/deck/deck.h"
#include "mixer/surface/beat_sync.h"
#include "mixer/surface/deck_panel_layout.h"
#include "mixer/surface/deck_panel_painter.h"
#include "mixer/surface/panel_geometry.h"
#include "platform/joystick_device.h"
#include "platform/sound_device.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/shell/recording_mixer.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mixotron {
namespace {

using platform::JoystickCapabilities;
using platform::JoystickState;
using testing::pumpEvents;
using testing::pumpUntil;

// ---- a joystick the test moves ----

struct FakeJoystickControls {
  // The state fields are buttons, x and y, as the poller steps use them. The default travel is
  // 0..65535, and the stick starts centred at 32768.
  JoystickCapabilities capabilities{0, 65535, 0, 65535};
  JoystickState state{0, 32768, 32768};
  // Shared with the test, so it can see whether the device has been destroyed.
  bool open = false;
};

// Held through a shared_ptr, so the test keeps moving the stick after a poller or the mixer owns
// the device. Constructing it sets open, and destroying it clears open.
class FakeJoystick : public platform::JoystickDevice {
 public:
  explicit FakeJoystick(std::shared_ptr<FakeJoystickControls> controls)
      : controls_(std::move(controls)) {
    controls_->open = true;
  }
  ~FakeJoystick() override { controls_->open = false; }
  JoystickCapabilities capabilities() const override { return controls_->capabilities; }
  JoystickState poll() override { return controls_->state; }

 private:
  std::shared_ptr<FakeJoystickControls> controls_;
};

// ---- the axis mapping ----

TEST(JoystickAxisTest, MapsSdlAxisOntoTheDriversCoordinates) {
  struct Case {
    int16_t axis;
    int position;
  };
  // The mapping adds 32768: −32768 gives 0, −1 gives 32767, 0 gives 32768, and 32767 gives 65535.
  for (const Case c : {Case{-32768, 0}, Case{-1, 32767}, Case{0, 32768}, Case{32767, 65535}}) {
    EXPECT_EQ(platform::joystickAxisPosition(c.axis), c.position) << c.axis;
  }
}

// Whether or not a joystick is plugged in, opening and closing one leaves SDL's
// other users alone: the sound device keeps playing.
TEST(SdlJoystickTest, OpeningAndClosingLeavesTheSoundDevicePlaying) {
  platform::SoundDevice::OpenError error;
  const std::unique_ptr<platform::SoundDevice> sound =
      platform::SoundDevice::open(std::nullopt, 2, error);
  // A real sound device is opened, so SDL is already in use by audio before any joystick is
  // touched.
  ASSERT_NE(sound, nullptr);
  // Two rounds, so opening again after a close is covered. The sound device must not be lost in
  // either round.
  for (int round = 0; round < 2; ++round) {
    std::unique_ptr<platform::JoystickDevice> joystick = platform::openFirstJoystick();
    if (joystick) {
      const JoystickCapabilities caps = joystick->capabilities();
      EXPECT_EQ(caps.minX, 0);
      EXPECT_EQ(caps.maxX, 65535);
      const JoystickState state = joystick->poll();
      EXPECT_TRUE(state.x >= 0 && state.x <= 65535 && state.y >= 0 && state.y <= 65535);
    }
    joystick.reset();
    EXPECT_FALSE(sound->lost()) << round;
  }
}

// ---- the poller ----

struct PostedMessage {
  QEvent::Type type;
  int wParam;
  int x;
  int y;
  bool operator==(const PostedMessage&) const = default;
};

// gtest uses this to print failing messages, with wParam in hex because it holds button flags.
void PrintTo(const PostedMessage& m, std::ostream* out) {
  *out << (m.type == kJoystickMoveEvent ? "move(" : m.type == kJoystickButtonEvent ? "button(" : "?(")
       << std::hex << "0x" << m.wParam << std::dec << ", " << m.x << ", " << m.y << ")";
}

PostedMessage move(int buttons, int x, int y) { return {kJoystickMoveEvent, buttons, x, y}; }
// A button message carries no coordinates; both are 0.
PostedMessage button(int wParam) { return {kJoystickButtonEvent, wParam, 0, 0}; }

// Records only the two joystick event types and passes every other event to QObject. The
// static_cast relies on those event types always being WindowMessageEvent.
class MessageRecorder : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() != kJoystickMoveEvent && event->type() != kJoystickButtonEvent) {
      return QObject::event(event);
    }
    const auto* message = static_cast<WindowMessageEvent*>(event);
    received.push_back({event->type(), message->wParam, message->x, message->y});
    return true;
  }
  std::vector<PostedMessage> received;
};

class JoystickPollerTest : public ::testing::Test {
 protected:
  // The default period of a million milliseconds keeps the timer from firing during a test, so
  // polls happen only when a test calls poll().
  std::unique_ptr<JoystickPoller> makePoller(int periodMs = 1000000) {
    return std::make_unique<JoystickPoller>(std::make_unique<FakeJoystick>(controls_), &recorder_,
                                            periodMs);
  }
  // Delivers what was posted and hands it over.
  std::vector<PostedMessage> delivered() {
    // Delivers the queued events synchronously to the recorder before they are read.
    QCoreApplication::sendPostedEvents(&recorder_);
    std::vector<PostedMessage> messages = std::move(recorder_.received);
    // Cleared after the move because a moved-from vector's contents are unspecified.
    recorder_.received.clear();
    return messages;
  }

  std::shared_ptr<FakeJoystickControls> controls_ = std::make_shared<FakeJoystickControls>();
  MessageRecorder recorder_;
};

// The state at construction is the baseline. A move message carries the buttons held. A button
// message's high byte holds the buttons newly pressed and its low byte all the buttons held:
// pressing 2 while 1 is held gives 0x203, and button 4 gives 0x80A. Releases post nothing, and
// when a move and a press come in one poll the move comes first. Button 5 (0x10) is masked off, so
// 0x1A counts as 0xA.
TEST_F(JoystickPollerTest, PostsOnlyChangesWithTheButtonFlagsOfTheDriver) {
  struct Step {
    const char* what;
    JoystickState state;
    std::vector<PostedMessage> expected;
  };
  controls_->state = {0, 100, 200};
  const std::unique_ptr<JoystickPoller> poller = makePoller();
  const Step steps[] = {
      {"the position at capture is no change", {0, 100, 200}, {}},
      {"a move", {0, 300, 200}, {move(0, 300, 200)}},
      {"one axis is enough", {0, 300, 201}, {move(0, 300, 201)}},
      {"button 1 pressed without a move", {1, 300, 201}, {button(0x101)}},
      {"held without a move", {1, 300, 201}, {}},
      {"a move while held", {1, 0, 65535}, {move(1, 0, 65535)}},
      {"button 2 pressed while 1 is held", {3, 0, 65535}, {button(0x203)}},
      {"button 2 released", {1, 0, 65535}, {}},
      {"button 1 released", {0, 0, 65535}, {}},
      {"two buttons at once", {3, 0, 65535}, {button(0x303)}},
      {"released with a move", {0, 5, 6}, {move(0, 5, 6)}},
      {"a move and a press together", {2, 7, 8}, {move(2, 7, 8), button(0x202)}},
      {"button 4 is carried", {0xA, 7, 8}, {button(0x80A)}},
      {"button 5 is not", {0x1A, 7, 8}, {}},
      {"nor while moving", {0x1A, 9, 8}, {move(0xA, 9, 8)}},
  };
  for (const Step& step : steps) {
    controls_->state = step.state;
    poller->poll();
    EXPECT_EQ(delivered(), step.expected) << step.what;
  }
}

// The real timer polls here. The state is changed after the poller has captured the fake's centred
// start, so the first poll posts a move carrying button 1, then the press. The extra pumping shows
// that nothing else follows. Destroying the poller must destroy the device and stop the posting.
TEST_F(JoystickPollerTest, ItsTimerPollsTheDeviceAndStopsWithThePoller) {
  std::unique_ptr<JoystickPoller> poller = makePoller(JoystickPoller::kDefaultPeriodMs);
  controls_->state = {1, 1000, 2000};
  ASSERT_TRUE(pumpUntil([&] { return !recorder_.received.empty(); }));
  pumpEvents(50);
  EXPECT_EQ(recorder_.received, (std::vector<PostedMessage>{move(1, 1000, 2000), button(0x101)}));

  recorder_.received.clear();
  EXPECT_TRUE(controls_->open);
  poller.reset();
  EXPECT_FALSE(controls_->open);
  controls_->state = {0, 0, 0};
  pumpEvents(50);
  EXPECT_TRUE(recorder_.received.empty());
}

// ---- the mixing table in a started mixer ----

class MixingTableTest : public testing::IsolatedTest {
 protected:
  // onWindowDestroyed runs first unless the mixer is already quitting, and the window is destroyed
  // before the mixer it refers to.
  void TearDown() override {
    if (app_ && !app_->quitRequested) app_->onWindowDestroyed();
    window_.reset();
    app_.reset();
    IsolatedTest::TearDown();
  }

  // A windowed mixer with the stand-in joystick plugged in, or with none.
  void start(bool withJoystick = true) {
    testing::writeMixerSettings(tempDir() / "config", testing::kWindowedSettings);
    app_ = std::make_unique<MixerApp>(fatal_, dialogs_);
    // Replaced before onCreate, which is where the joystick is opened; opened_ counts the
    // attempts. A nullptr stands for no joystick.
    app_->openJoystick = [this, withJoystick]() -> std::unique_ptr<platform::JoystickDevice> {
      ++opened_;
      if (!withJoystick) return nullptr;
      return std::make_unique<FakeJoystick>(controls_);
    };
    window_ = std::make_unique<MainWindow>(*app_);
    ASSERT_EQ(app_->onCreate(window_.get()), 0) << fatal_;
  }

  // Calibration 1000..2000 on x and 2000..3000 on y: a travel of 1000 on each, so
  // every step of the scaling truncates.
  void startCalibrated() {
    controls_->capabilities = {1000, 2000, 2000, 3000};
    controls_->state = {0, 1500, 2500};
    start();
  }

  // A mix in progress, as the automatic mix leaves it between two steps.
  void startMixTimer() {
    // mixTimerActive is set by hand to match the running timer, so the tests can check that taking
    // the decks over clears both.
    app_->timers.start(TIMER_MIX, kMixStepPeriodMs, window_.get());
    app_->mixTimerActive = TIMER_MIX;
  }

  // The mixing table's ring pixels in the pad.
  int ringPixelCount() const {
    // Counts ring-coloured pixels inside the pad, top and left inclusive, bottom and right
    // exclusive.
    int count = 0;
    for (int y = kVolumePadRect.top; y < kVolumePadRect.bottom; ++y) {
      for (int x = kVolumePadRect.left; x < kVolumePadRect.right; ++x) {
        if (app_->frame->picture.pixel(x, y) == DeckPanelPainter::kRingColour.rgb()) ++count;
      }
    }
    return count;
  }
  bool ringAt(std::array<int, 2> levels) const {
    // The ring is drawn only if every pixel at an offset from the centre given by the levels has
    // the ring colour.
    const PixelPoint centre = mixingTableRingCentre(levels[0], levels[1]);
    for (const PixelPoint& offset : kRingOffsets) {
      if (app_->frame->picture.pixel(centre.x + offset.x, centre.y + offset.y) !=
          DeckPanelPainter::kRingColour.rgb()) {
        return false;
      }
    }
    return true;
  }

  void loadPaused(int deckIndex, const char* fixture) {
    Deck* d = app_->deck(deckIndex);
    ASSERT_NE(d, nullptr);
    d->requestLoad(testing::fixturePath(fixture).string());
    // Waits until the track's length is known and it has a position.
    ASSERT_TRUE(pumpUntil([&] { return d->duration.load() > 0 && d->position.load() >= 0; }));
  }

  std::string fatal_;
  testing::ScriptedDialogs dialogs_;
  std::shared_ptr<FakeJoystickControls> controls_ = std::make_shared<FakeJoystickControls>();
  int opened_ = 0;
  std::unique_ptr<MixerApp> app_;
  std::unique_ptr<MainWindow> window_;
};

using Levels = std::array<int, 2>;

struct CalibrationCase {
  const char* name;
  JoystickCapabilities capabilities;
  PixelPoint min;
  PixelPoint range;
};

void PrintTo(const CalibrationCase& c, std::ostream* out) { *out << c.name; }

class MixingTableCalibrationTest : public MixingTableTest,
                                   public ::testing::WithParamInterface<CalibrationCase> {};

// joyMin is the pair (minX, minY), and joyRange is max minus min on each axis: in the Odd case 411
// − (−100) = 511 and 1008 − 7 = 1001. In the None case 500 − 500 = 0 and 100 − 900 < 0 both become
// 1. Shutdown must drop the poller and destroy the device.
TEST_P(MixingTableCalibrationTest, TakesTheJoysticksTravelAndReleasesItAtShutdown) {
  const CalibrationCase& c = GetParam();
  controls_->capabilities = c.capabilities;
  start();
  EXPECT_EQ(opened_, 1);
  EXPECT_TRUE(app_->joystickCaptured);
  EXPECT_NE(app_->joystickPoller, nullptr);
  EXPECT_EQ(app_->joyMin, c.min);
  EXPECT_EQ(app_->joyRange, c.range);
  EXPECT_TRUE(controls_->open);

  app_->onWindowDestroyed();
  EXPECT_FALSE(app_->joystickCaptured);
  EXPECT_EQ(app_->joystickPoller, nullptr);
  EXPECT_FALSE(controls_->open);
}

INSTANTIATE_TEST_SUITE_P(
    Travels, MixingTableCalibrationTest,
    ::testing::Values(CalibrationCase{"Sdl", {0, 65535, 0, 65535}, {0, 0}, {65535, 65535}},
                      CalibrationCase{"Odd", {-100, 411, 7, 1008}, {-100, 7}, {511, 1001}},
                      // No travel, or a backward one, is taken as a travel of 1.
                      CalibrationCase{"None", {500, 500, 900, 100}, {500, 900}, {1, 1}}),
    [](const ::testing::TestParamInfo<CalibrationCase>& info) { return std::string(info.param.name); });

// The opener is still tried once. A move posted to the window is ignored: the levels stay at their
// starting 128 and 256, and no ring is drawn.
TEST_F(MixingTableTest, WithoutAJoystickTheTableIsIgnoredAndNoRingIsDrawn) {
  start(false);
  EXPECT_EQ(opened_, 1);
  EXPECT_FALSE(app_->joystickCaptured);
  EXPECT_EQ(app_->joystickPoller, nullptr);
  EXPECT_EQ(app_->joyRange, (PixelPoint{1, 1}));

  QCoreApplication::postEvent(window_.get(), new WindowMessageEvent(kJoystickMoveEvent, 1, 0, 0));
  pumpEvents(50);
  EXPECT_EQ(app_->joyLevel, (Levels{128, 128}));
  EXPECT_EQ(app_->deckLevel, (Levels{256, 256}));
  app_->drawVolumePad();
  EXPECT_EQ(ringPixelCount(), 0);
}

// With u = (x − 1000) × 256 / 1000 and v = (y − 2000) × 256 / 1000, the expectations follow 384 −
// u − v and u − v + 128, each held to 0..256. For the upper left corner, u = v = 0 gives 384, held
// at 256, and 128. For the case at 1781, 2390, u = 199 and v = 99 give 384 − 298 = 86 and 100 +
// 128 = 228.
TEST_F(MixingTableTest, StickPositionsGiveTheLevelsOfThePad) {
  struct Case {
    const char* where;
    int x;
    int y;
    Levels levels;
  };
  const Case cases[] = {
      {"middle (u = v = 128)", 1500, 2500, {128, 128}},
      {"upper left corner (u = v = 0)", 1000, 2000, {256, 128}},
      {"upper right corner", 2000, 2000, {128, 256}},
      {"lower left corner", 1000, 3000, {128, 0}},
      {"lower right corner", 2000, 3000, {0, 128}},
      // u = 781 * 256 / 1000 = 199.9 and v = 390 * 256 / 1000 = 99.8, both truncated.
      {"inside, truncating", 1781, 2390, {86, 228}},
      // u = -500 * 256 / 1000 = -128: the division truncates toward zero.
      {"beyond the left end", 500, 2000, {256, 0}},
      {"beyond the lower right end", 3000, 4000, {0, 128}},
  };
  startCalibrated();
  for (const Case& c : cases) {
    // From a place whose levels differ from every case's.
    app_->onJoystickMove(1, 1500, 2750);
    ASSERT_EQ(app_->joyLevel, (Levels{64, 64}));
    app_->onJoystickMove(1, c.x, c.y);
    EXPECT_EQ(app_->joyLevel, c.levels) << c.where;
    EXPECT_EQ(app_->deckLevel, c.levels) << c.where;
    EXPECT_TRUE(ringAt(c.levels)) << c.where;
    EXPECT_EQ(ringPixelCount(), kRingPixelCount) << c.where;
  }
}

// Button sets 0, 2, 3 and 9 are each at a different y; button 0 at y = 2100 gives v = 25 and a
// ring at 231, 231. In each of them the deck levels stay at 256 and the mix timer keeps running.
// Button 1 at y = 2190 is the same place as the last move (2100 + 9 × 10), so it is a press
// without a move. The move to 1200, 2500 gives u = 51 and v = 128, and it stops the mix.
TEST_F(MixingTableTest, TheRingFollowsTheStickButTheLevelsOnlyWhileButtonOneIsHeldAlone) {
  startCalibrated();
  startMixTimer();
  app_->drawVolumePad();
  EXPECT_TRUE(ringAt({128, 128}));

  // Without button 1, or with another button too, only the ring moves.
  for (const int buttons : {0, 2, 3, 9}) {
    const int y = 2100 + buttons * 10;
    app_->onJoystickMove(buttons, 1500, y);
    const int v = (y - 2000) * 256 / 1000;
    const Levels ring{256 - v, 256 - v};
    EXPECT_EQ(app_->joyLevel, ring) << buttons;
    EXPECT_TRUE(ringAt(ring)) << buttons;
    EXPECT_EQ(ringPixelCount(), kRingPixelCount) << buttons;
    EXPECT_EQ(app_->deckLevel, (Levels{256, 256})) << buttons;
    EXPECT_TRUE(app_->timers.isActive(TIMER_MIX)) << buttons;
    EXPECT_EQ(app_->mixTimerActive, TIMER_MIX) << buttons;
  }

  // Pressing button 1 without moving changes nothing: the levels follow a move.
  const Levels ring = app_->joyLevel;
  app_->onJoystickMove(1, 1500, 2190);
  EXPECT_EQ(app_->joyLevel, ring);
  EXPECT_EQ(app_->deckLevel, (Levels{256, 256}));
  EXPECT_TRUE(app_->timers.isActive(TIMER_MIX));

  // A move with button 1 held takes the decks over and stops the mix.
  app_->onJoystickMove(1, 1200, 2500);
  const Levels taken{384 - 51 - 128, 51 - 128 + 128};
  EXPECT_EQ(app_->joyLevel, taken);
  EXPECT_EQ(app_->deckLevel, taken);
  EXPECT_FALSE(app_->timers.isActive(TIMER_MIX));
  EXPECT_EQ(app_->mixTimerActive, 0);
  EXPECT_TRUE(ringAt(taken));
}

// Here the poller's own timer delivers the messages through the window. Button 1 held at the upper
// left corner sets the decks to 256, 128. With the button released at the upper right, the ring
// moves to 128, 256 but the decks keep their levels.
TEST_F(MixingTableTest, TheJoysticksMessagesReachTheMixerThroughTheWindow) {
  startCalibrated();
  controls_->state = {1, 1000, 2000};
  ASSERT_TRUE(pumpUntil([&] { return app_->deckLevel == Levels{256, 128}; }))
      << app_->deckLevel[0] << ", " << app_->deckLevel[1];
  EXPECT_EQ(app_->joyLevel, (Levels{256, 128}));

  controls_->state = {0, 2000, 2000};
  ASSERT_TRUE(pumpUntil([&] { return app_->joyLevel == Levels{128, 256}; }));
  EXPECT_EQ(app_->deckLevel, (Levels{256, 128}));
}

TEST_F(MixingTableTest, OnlyButtonTwoPressedWhileOneIsHeldMatchesTheTempo) {
  start();
  Deck* active = app_->deck(0);
  Deck* other = app_->deck(1);
  // Known tempos, without tracks: 126 BPM against 120 BPM is a pitch of 4300.
  active->analyzer().trackInfo().bpm.store(120.0f);
  other->analyzer().trackInfo().bpm.store(126.0f);
  ASSERT_EQ(app_->activeDeck.load(), 0);

  // Every other set of button flags is ignored: 2 alone, 1 pressed while 2 is held, both pressed
  // at once, no press, and 2 pressed while only 1 is held. No pitch is queued, and the tempo is
  // still to be matched.
  for (const int buttons : {0x202, 0x103, 0x303, 0x003, 0x201}) {
    app_->onJoystickButton(buttons);
    EXPECT_EQ(active->pendingPitch.load(), 0) << std::hex << buttons;
    EXPECT_TRUE(active->needsBpmMatch.load()) << std::hex << buttons;
  }

  // Through the window: button 1 held, then button 2 pressed.
  controls_->state.buttons = 1;
  pumpEvents(50);
  EXPECT_EQ(active->pitch.load(), Deck::kPitchUnit);
  controls_->state.buttons = 3;
  ASSERT_TRUE(pumpUntil([&] { return active->pitch.load() == 4300; })) << active->pitch.load();
  EXPECT_FALSE(active->needsBpmMatch.load());
  EXPECT_EQ(other->pitch.load(), Deck::kPitchUnit);
}

TEST_F(MixingTableTest, TheSyncChordChangesNothingWhileATempoIsUnknown) {
  start();
  Deck* active = app_->deck(0);
  Deck* other = app_->deck(1);
  struct Case {
    float activeBpm;
    float otherBpm;
  };
  // A tempo of 0 on either deck counts as unknown, so the chord queues no pitch and leaves the
  // match pending.
  for (const Case c : {Case{0.0f, 0.0f}, Case{120.0f, 0.0f}, Case{0.0f, 126.0f}}) {
    active->analyzer().trackInfo().bpm.store(c.activeBpm);
    other->analyzer().trackInfo().bpm.store(c.otherBpm);
    app_->onJoystickButton(0x203);
    EXPECT_EQ(active->pendingPitch.load(), 0) << c.activeBpm << " " << c.otherBpm;
    EXPECT_TRUE(active->needsBpmMatch.load());
  }
  pumpEvents(50);
  EXPECT_EQ(active->pitch.load(), Deck::kPitchUnit);
  EXPECT_EQ(other->pitch.load(), Deck::kPitchUnit);
}

TEST_F(MixingTableTest, TheSyncChordAlsoPutsTheActiveDecksBeatsOnTheOthers) {
  start();
  loadPaused(0, "beat_120bpm.mp3");
  loadPaused(1, "beat_120bpm.mp3");
  Deck* active = app_->deck(0);
  Deck* other = app_->deck(1);
  active->analyzer().trackInfo().bpm.store(120.0f);
  other->analyzer().trackInfo().bpm.store(120.0f);
  // The other deck a quarter of a beat (5512 frames, 153 steps) further on: the
  // active deck's beats come a quarter beat late, and catching up is a jump
  // forward, into audio already decoded, so it lands exactly.
  ASSERT_TRUE(pumpUntil([&] { return other->queued.load() >= Deck::kDecodeAheadLimit; }));
  const int playPos = other->playPos.load();
  other->jump(5512);
  ASSERT_TRUE(pumpUntil([&] { return other->playPos.load() != playPos; }));
  ASSERT_TRUE(pumpUntil([&] {
    return active->queued.load() >= Deck::kDecodeAheadLimit &&
           other->queued.load() >= Deck::kDecodeAheadLimit;
  }));
  // Where the analysis puts each kick's onset varies a little from run to run, and
  // how exactly the beats meet is the beat matching's own test: here the chord
  // must match the tempo and move the active deck towards the other's beat.
  const int before = beatAlignmentSteps(*active, *other);
  // A misalignment of more than 50 steps makes the halving below measurable.
  ASSERT_GT(before, 50);
  const int activePos = active->playPos.load();

  app_->onJoystickButton(0x203);
  EXPECT_FALSE(active->needsBpmMatch.load());
  // Waits for the active deck's position to change before its beats are compared again.
  ASSERT_TRUE(pumpUntil([&] { return active->playPos.load() != activePos; }));
  EXPECT_LT(std::abs(beatAlignmentSteps(*active, *other)), before / 2)
      << beatAlignmentSteps(*active, *other);
}

}  // namespace
}  // namespace mixotron
