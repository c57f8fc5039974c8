#include "mixer/app/keyboard_interceptor.h"
#include "mixer/app/main_window.h"
#include "mixer/app/window_message_event.h"
#include "mixer/app/window_messages.h"
#include "mixer/deck/deck.h"
#include "mixer/deck/track_info_cache.h"
#include "mixer/output/audio_engine.h"
#include "mixer/screen/button_face_recolour.h"
#include "mixer/screen/full_screen_stage.h"
#include "mixer/screen/scope_painter.h"
#include "mixer/screen/screen_regions.h"
#include "mixer/screen/skin_image.h"
#include "mixer/screen/skin_resources.h"
#include "mixer/surface/deck_panel_layout.h"
#include "mixer/surface/deck_panel_painter.h"
#include "mixer/surface/panel_geometry.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/shell/recording_mixer.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimerEvent>
#include <QWindow>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace mixotron {
namespace {

namespace fs = std::filesystem;
using testing::HookCall;
using testing::pumpEvents;
using testing::pumpUntil;
using testing::RecordingMixer;
using testing::ScriptedDialogs;

QRect toQRect(const PixelRect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

class MixerAppTest : public testing::IsolatedTest {
 protected:
  void TearDown() override {
    if (app_ && !app_->quitRequested) app_->onWindowDestroyed();
    window_.reset();
    app_.reset();
    IsolatedTest::TearDown();
  }

  void settings(const std::string& values) {
    testing::writeMixerSettings(tempDir() / "config", values);
  }

  int start(std::function<void(RecordingMixer&)> duringBrowserStep = {}) {
    app_ = std::make_unique<RecordingMixer>(fatal_, dialogs_);
    app_->onBrowserControls = std::move(duringBrowserStep);
    window_ = std::make_unique<MainWindow>(*app_);
    return app_->onCreate(window_.get());
  }

  // Loads a fixture onto a deck and lets it play, as a drop and Play would.
  void loadAndPlay(int deck, const char* fixture) {
    Deck* d = app_->deck(deck);
    ASSERT_NE(d, nullptr);
    d->requestLoad(testing::fixturePath(fixture).string());
    // Play is taken only once the load has placed the deck.
    ASSERT_TRUE(pumpUntil([&] { return d->duration.load() > 0 && d->position.load() >= 0; }));
    d->play();
    ASSERT_TRUE(pumpUntil([&] { return d->playing.load() != 0 && d->position.load() > 0; }))
        << "playing " << d->playing.load() << " position " << d->position.load();
  }

  QImage frameBox(const PixelRect& box) const { return app_->frame->picture.copy(toQRect(box)); }

  std::string fatal_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<RecordingMixer> app_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(MixerAppTest, StartUpBuildsEverythingBeforeTheBrowserThenShowsViewOneAndDeckZero) {
  settings(testing::kWindowedSettings);
  bool checkedDuringBrowserStep = false;
  const int result = start([&](RecordingMixer& app) {
    checkedDuringBrowserStep = true;
    EXPECT_NE(app.display, nullptr);
    EXPECT_NE(app.trackInfoCache, nullptr);
    ASSERT_NE(app.audioEngine, nullptr);
    EXPECT_TRUE(app.audioEngine->engineRunning());
    EXPECT_NE(app.deck(0), nullptr);
    EXPECT_NE(app.deck(1), nullptr);
    for (const auto* image :
         {&app.topImage, &app.topPressedImage, &app.panelImage[0], &app.panelImage[1],
          &app.pressedImage[0], &app.pressedImage[1], &app.pitchMarker, &app.pitchMarkerMask,
          &app.padMarker, &app.padMarkerMask, &app.frame}) {
      ASSERT_NE(*image, nullptr);
      EXPECT_FALSE((*image)->picture.isNull());
    }
    EXPECT_TRUE(app.fontSmall && app.fontMedium && app.fontLarge);
    EXPECT_TRUE(app.cursorDropOne && app.cursorNoDropOne && app.cursorDropMany &&
                app.cursorNoDropMany && app.cursorScratch);
    EXPECT_EQ(app.frame->font, *app.fontMedium);
    EXPECT_EQ(app.frame->pen.color(), QColor(Qt::white));
    EXPECT_FALSE(app.timers.isActive(TIMER_PANELS));
  });
  ASSERT_EQ(result, 0);
  EXPECT_EQ(fatal_, "");
  EXPECT_TRUE(checkedDuringBrowserStep);
  EXPECT_EQ(app_->callNames(), (std::vector<std::string>{"createBrowserControls", "captureJoystick",
                                                         "browserSetView"}));
  EXPECT_EQ(app_->calls.back().args, std::vector<int>{1});
  EXPECT_EQ(app_->view, 1);
  EXPECT_EQ(app_->activeDeck.load(), 0);
  EXPECT_EQ(app_->timers.periodOf(TIMER_PANELS), 100);
  EXPECT_EQ(app_->deckNotice[0].load(), NOTICE_EMPTY);
  EXPECT_EQ(app_->deckNotice[1].load(), NOTICE_EMPTY);
  EXPECT_TRUE(app_->display->hasThread());
  EXPECT_EQ(app_->display->state.load(), DISPLAY_IDLE);  // view 1: no beat display
  EXPECT_TRUE(fs::exists(tempDir() / TrackInfoCache::kFileName));
  // The panel of deck 0 is drawn, with the empty decks' notice in both time boxes.
  const QImage& frame = app_->frame->picture;
  const QImage& panel = app_->panelImage[0]->picture;
  EXPECT_EQ(frame.pixel(5, 150), panel.pixel(5, 150));
  EXPECT_NE(frameBox(kDeckPanelPlaces[0].timeBox),
            panel.copy(toQRect(kDeckPanelPlaces[0].timeBox)));
  EXPECT_NE(frameBox(kDeckPanelPlaces[1].timeBox),
            panel.copy(toQRect(kDeckPanelPlaces[1].timeBox)));
}

TEST_F(MixerAppTest, DefaultSettingsTakeTheWholeScreenAndClosingItClosesTheMixer) {
  ASSERT_EQ(start(), 0);
  QWidget* stage = app_->mainWindow->dialogParent();
  ASSERT_NE(stage, app_->mainWindow);
  EXPECT_TRUE(stage->isFullScreen());
  EXPECT_TRUE(window_->isVisible());

  EXPECT_FALSE(stage->close());  // the window manager's close goes to the mixer
  EXPECT_TRUE(pumpUntil([&] { return app_->quitRequested; }));
  EXPECT_EQ(app_->display, nullptr);
}

// Reading the track cache and the music database can take seconds: the DJ sees the
// start-up picture meanwhile, not a black window. It is on the screen (painted into
// a window the window system shows) before the browser's step, in both back-ends.
TEST_F(MixerAppTest, StartUpPictureIsOnTheScreenBeforeTheSlowSteps) {
  std::string fatal;
  const QImage startup = SkinImage::loadRaw(skin::RAW_STARTUP, kScreenWidth, kScreenHeight, fatal)
                             ->picture.convertToFormat(QImage::Format_RGB32);
  for (const char* values : {testing::kWindowedSettings, ""}) {
    SCOPED_TRACE(*values ? "window" : "full screen");
    settings(values);
    QImage onScreen;
    ASSERT_EQ(start([&](RecordingMixer& app) {
                QWidget* shown = app.mainWindow->dialogParent();
                if (!shown->windowHandle()->isExposed()) return;
                onScreen = shown->screen()->grabWindow(shown->winId()).toImage();
              }),
              0);
    ASSERT_FALSE(onScreen.isNull()) << "not exposed before the browser's step";
    // The headless screen is 800x800: the full-screen stage shows the picture 1:1
    // in its middle.
    const QPoint corner((onScreen.width() - kScreenWidth) / 2,
                        (onScreen.height() - kScreenHeight) / 2);
    EXPECT_EQ(onScreen.convertToFormat(QImage::Format_RGB32)
                  .copy(QRect(corner, QSize(kScreenWidth, kScreenHeight))),
              startup);
    app_->onWindowDestroyed();
    window_.reset();
    app_.reset();
  }
}

TEST(FullScreenStage, EnlargesByTheLargestWholeFactorTheScreenHolds) {
  EXPECT_EQ(FullScreenStage::scaleFor({800, 600}), 1);
  EXPECT_EQ(FullScreenStage::scaleFor({640, 480}), 1);
  EXPECT_EQ(FullScreenStage::scaleFor({1920, 1080}), 1);
  EXPECT_EQ(FullScreenStage::scaleFor({1600, 1200}), 2);
  EXPECT_EQ(FullScreenStage::scaleFor({2560, 1440}), 2);
  EXPECT_EQ(FullScreenStage::scaleFor({3840, 2160}), 3);
}

TEST_F(MixerAppTest, PointerOnTheEnlargedStageReachesTheWindowInItsOwnCoordinates) {
  ASSERT_EQ(start(), 0);
  auto* stage = static_cast<FullScreenStage*>(app_->mainWindow->dialogParent());
  stage->showNormal();
  stage->resize(1700, 1300);  // room for twice 800x600, centred with a black border
  ASSERT_TRUE(pumpUntil([&] { return stage->enlargement() == 2; }));
  app_->calls.clear();
  // Screen pixel (412, 377) of the mixer is the 2x2 block from (874, 804).
  QTest::mouseClick(stage->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(875, 805));
  std::vector<HookCall> clicks;
  for (const HookCall& call : app_->calls) {
    if (call.name == "onMouseMove") {
      EXPECT_EQ(call.args, (std::vector<int>{412, 377}));  // the pointer's way there
    } else {
      clicks.push_back(call);
    }
  }
  EXPECT_EQ(clicks, (std::vector<HookCall>{{"onMouseDown", {1, 412, 377}, {}},
                                           {"onMouseUp", {412, 377}, {}}}));
}

struct FailureCase {
  const char* name;
  std::string settings;
  std::string browserFailure;  // a fatal message the browser's step stores
  std::string message;
  bool soundAndCacheBuilt;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class MixerAppFailureTest : public MixerAppTest,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(MixerAppFailureTest, AFatalMessageAbandonsTheRestAndShutdownIsSafe) {
  const FailureCase& c = GetParam();
  settings(c.settings);
  const int result = start([&](RecordingMixer& app) {
    if (!c.browserFailure.empty()) app.fatalMessage = c.browserFailure;
  });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(fatal_, c.message);
  EXPECT_FALSE(app_->called("captureJoystick"));
  EXPECT_FALSE(app_->called("browserSetView"));
  EXPECT_FALSE(app_->timers.isActive(TIMER_PANELS));
  EXPECT_EQ(app_->called("createBrowserControls"), !c.browserFailure.empty());
  EXPECT_EQ(fs::exists(tempDir() / TrackInfoCache::kFileName), c.soundAndCacheBuilt);

  app_->onWindowDestroyed();
  EXPECT_TRUE(app_->quitRequested);
  EXPECT_EQ(app_->display, nullptr);
  EXPECT_EQ(app_->audioEngine, nullptr);
  EXPECT_EQ(app_->trackInfoCache, nullptr);
  EXPECT_EQ(app_->frame, nullptr);
  EXPECT_TRUE(app_->called("destroyBrowserControls"));
  EXPECT_FALSE(app_->called("releaseJoystick"));
  EXPECT_EQ(fs::exists(tempDir() / TrackInfoCache::kFileName), c.soundAndCacheBuilt);
  // Events after shutdown find nothing to draw with.
  window_->repaint();
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MixerAppFailureTest,
    ::testing::Values(
        FailureCase{"InvalidSettings", testing::kInvalidHardwareSettings, "",
                    "Actual configuration is invalid ! Please execute the setup program.", false},
        // SDL's dummy driver has one device: the second card cannot be opened.
        FailureCase{"SoundSetUp", "\"Use two cards\"=dword:00000001\n", "",
                    "Error in the sound driver of DirectX", true},
        FailureCase{"BrowserControls", testing::kWindowedSettings, "Error in the Windows Explorer",
                    "Error in the Windows Explorer", true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(MixerAppTest, ClosingWhileADeckPlaysAsksFirstAndNoKeepsTheMusicAndTheView) {
  settings(testing::kWindowedSettings);
  ASSERT_EQ(start(), 0);
  loadAndPlay(1, "beat_120bpm.mp3");
  app_->calls.clear();

  dialogs_.answers = {QMessageBox::No};
  EXPECT_FALSE(window_->close());
  ASSERT_EQ(dialogs_.asked.size(), 1u);
  const MessageBoxRequest& question = dialogs_.asked[0];
  EXPECT_EQ(question.title, "Mixotron");
  EXPECT_EQ(question.text,
            "The music is still running. Are you sure you want to quit the program ?");
  EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(question.defaultButton, QMessageBox::No);
  EXPECT_EQ(question.icon, QMessageBox::Critical);
  EXPECT_EQ(question.owner, window_.get());
  EXPECT_FALSE(app_->quitRequested);
  EXPECT_EQ(app_->calls, (std::vector<HookCall>{{"browserSetView", {1}, {}}}));
  EXPECT_NE(app_->deck(1)->playing.load(), 0);

  dialogs_.answers = {QMessageBox::Yes};
  EXPECT_TRUE(window_->close());
  EXPECT_TRUE(app_->quitRequested);
  EXPECT_EQ(app_->audioEngine, nullptr);
}

TEST_F(MixerAppTest, ClosingWithoutMusicQuitsWithoutAQuestion) {
  settings(testing::kWindowedSettings);
  ASSERT_EQ(start(), 0);
  EXPECT_TRUE(window_->close());
  EXPECT_TRUE(dialogs_.asked.empty());
  EXPECT_TRUE(app_->quitRequested);
  EXPECT_EQ(app_->display, nullptr);
}

TEST_F(MixerAppTest, WindowEventsReachTheirHandlers) {
  settings(testing::kWindowedSettings);
  ASSERT_EQ(start(), 0);
  struct Case {
    const char* name;
    std::function<QEvent*()> make;
    std::vector<HookCall> expected;
  };
  const QPointF at(412, 377);
  const QPointF global = window_->mapToGlobal(at);
  auto mouse = [=](QEvent::Type type, Qt::MouseButton button) {
    return [=] {
      return new QMouseEvent(type, at, global, button,
                             button == Qt::NoButton ? Qt::NoButton : button, Qt::NoModifier);
    };
  };
  auto posted = [](QEvent::Type type, int wParam, int x = 0, int y = 0) {
    return [=] { return new WindowMessageEvent(type, wParam, x, y); };
  };
  const Case cases[] = {
      {"left down",
       mouse(QEvent::MouseButtonPress, Qt::LeftButton),
       {{"onMouseDown", {1, 412, 377}, {}}}},
      {"right down",
       mouse(QEvent::MouseButtonPress, Qt::RightButton),
       {{"onMouseDown", {0, 412, 377}, {}}}},
      {"second click of a double click",
       mouse(QEvent::MouseButtonDblClick, Qt::LeftButton),
       {{"onMouseDown", {1, 412, 377}, {}}}},
      {"middle down", mouse(QEvent::MouseButtonPress, Qt::MiddleButton), {}},
      {"left up",
       mouse(QEvent::MouseButtonRelease, Qt::LeftButton),
       {{"onMouseUp", {412, 377}, {}}}},
      {"right up",
       mouse(QEvent::MouseButtonRelease, Qt::RightButton),
       {{"onMouseUp", {412, 377}, {}}}},
      {"move", mouse(QEvent::MouseMove, Qt::NoButton), {{"onMouseMove", {412, 377}, {}}}},
      {"mix point", posted(kMixPointEvent, 1), {{"startMix", {1}, {}}}},
      {"track end", posted(kTrackEndEvent, 0), {{"loadNextFromPlaylist", {0}, {}}}},
      {"joystick move",
       posted(kJoystickMoveEvent, 1, 30000, 65535),
       {{"onJoystickMove", {1, 30000, 65535}, {}}}},
      {"joystick button", posted(kJoystickButtonEvent, 0x203), {{"onJoystickButton", {0x203}, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app_->calls.clear();
    std::unique_ptr<QEvent> event(c.make());
    QCoreApplication::sendEvent(window_.get(), event.get());
    EXPECT_EQ(app_->calls, c.expected);
  }
}

TEST_F(MixerAppTest, DeckMessagesPostedByTheEngineThreadArriveOnTheInterfaceThread) {
  settings(testing::kWindowedSettings);
  ASSERT_EQ(start(), 0);
  app_->calls.clear();
  std::thread engine([&] {
    app_->postDeckMessage(MSG_TRACK_END, 1);
    app_->postDeckMessage(MSG_MIX_POINT, 0);
  });
  engine.join();
  ASSERT_TRUE(pumpUntil([&] { return app_->calls.size() >= 2; }));
  EXPECT_EQ(app_->calls,
            (std::vector<HookCall>{{"loadNextFromPlaylist", {1}, {}}, {"startMix", {0}, {}}}));
  for (const HookCall& call : app_->calls) EXPECT_EQ(call.thread, std::this_thread::get_id());
}

TEST_F(MixerAppTest, TimersRunTheirStepsAndHistoryTimersFireOnce) {
  settings(testing::kWindowedSettings);
  ASSERT_EQ(start(), 0);
  app_->calls.clear();
  app_->timers.start(TIMER_HISTORY_1, 5, window_.get());
  app_->historyTimer[1] = 1;
  app_->timers.start(TIMER_MIX, 5, window_.get());
  app_->mixTimerActive = 1;
  pumpEvents(120);
  EXPECT_EQ(std::count(app_->calls.begin(), app_->calls.end(), HookCall{"addToHistory", {1}, {}}),
            1);
  EXPECT_EQ(app_->historyTimer[1], 0);
  EXPECT_FALSE(app_->timers.isActive(TIMER_HISTORY_1));
  EXPECT_GE(std::count(app_->calls.begin(), app_->calls.end(), HookCall{"mixStep", {}, {}}), 3);

  app_->onWindowDestroyed();
  EXPECT_FALSE(app_->timers.isActive(TIMER_MIX));
  EXPECT_FALSE(app_->timers.isActive(TIMER_PANELS));
}

TEST_F(MixerAppTest, PanelRefreshShowsANoticeTheEngineWroteWithinATenthOfASecond) {
  settings(testing::kWindowedSettings);
  ASSERT_EQ(start(), 0);
  app_->appActive = true;
  const PixelRect box = kDeckPanelPlaces[0].timeBox;
  const QImage before = frameBox(box);
  std::thread engine([&] { app_->setDeckNotice(0, NOTICE_OPEN_FAILED); });
  engine.join();
  ASSERT_TRUE(pumpUntil([&] { return frameBox(box) != before; }, 400));

  // What the refresh drew is the notice "Impossible\nto open\nthe file".
  QImage expected = app_->frame->picture.copy();
  const PanelFonts fonts{*app_->fontSmall, *app_->fontMedium, *app_->fontLarge};
  DeckPanelPainter(expected, app_->panelImage[0]->picture, fonts)
      .drawTimeBox(0, NOTICE_OPEN_FAILED, {});
  EXPECT_EQ(frameBox(box), expected.copy(toQRect(box)));

  app_->pitchChanged = true;
  EXPECT_TRUE(pumpUntil([&] { return !app_->pitchChanged.load(); }, 400));
}

TEST_F(MixerAppTest, NothingIsRefreshedWhileTheProgramIsNotActive) {
  settings(testing::kWindowedSettings);
  ASSERT_EQ(start(), 0);
  pumpEvents(100);  // the window system may activate the program first
  app_->onActivateApp(false);
  const QImage before = frameBox(kDeckPanelPlaces[0].timeBox);
  app_->setDeckNotice(0, NOTICE_MP3_ERROR);
  pumpEvents(300);
  EXPECT_EQ(frameBox(kDeckPanelPlaces[0].timeBox), before);
}

TEST_F(MixerAppTest, KeysOfTheWindowAreOfferedToTheKeyboardHandlerFirst) {
  settings(testing::kWindowedSettings);
  ASSERT_EQ(start(), 0);
  window_->showOnScreen();
  auto* edit = new QLineEdit(window_.get());
  edit->setGeometry(100, 100, 200, 24);
  edit->show();
  edit->setFocus();
  KeyboardInterceptor keyboard(*app_, *window_);
  QCoreApplication::instance()->installEventFilter(&keyboard);
  app_->calls.clear();

  app_->consumeKeys = true;
  QTest::keyClick(window_->windowHandle(), Qt::Key_S);
  EXPECT_EQ(app_->calls, (std::vector<HookCall>{{"onKeyDown", {83}, {}}}));
  EXPECT_EQ(edit->text(), "");

  app_->consumeKeys = false;
  QTest::keyClick(window_->windowHandle(), Qt::Key_S);
  EXPECT_EQ(app_->calls.size(), 2u);
  EXPECT_EQ(edit->text(), "s");

  // Keys of another window (a message box, a dialog) are not the mixer's.
  QLineEdit other;
  other.show();
  QTest::keyClick(other.windowHandle(), Qt::Key_S);
  EXPECT_EQ(app_->calls.size(), 2u);
  QCoreApplication::instance()->removeEventFilter(&keyboard);
}

TEST_F(MixerAppTest, ActivationRunsTheBeatDisplayInViewZeroAndDeactivationMinimises) {
  settings(testing::kWindowedSettings);
  ASSERT_EQ(start(), 0);
  window_->showOnScreen();
  app_->switchView(0);
  app_->onActivateApp(true);
  EXPECT_TRUE(app_->appActive);
  EXPECT_EQ(app_->display->state.load(), DISPLAY_RUNNING);

  app_->onActivateApp(false);
  EXPECT_FALSE(app_->appActive);
  EXPECT_EQ(app_->display->state.load(), DISPLAY_IDLE);  // paused, acknowledged
  EXPECT_TRUE(pumpUntil([&] { return window_->isMinimized(); }));

  app_->switchView(1);
  app_->onActivateApp(true);
  EXPECT_EQ(app_->display->state.load(), DISPLAY_IDLE);
}

TEST_F(MixerAppTest, WindowShowsTheFrameBelowAndTheBrowsersFaceOrTheBeatDisplayAbove) {
  settings(testing::kWindowedSettings);
  ASSERT_EQ(start(), 0);
  const QImage shown = window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), QSize(800, 600));
  EXPECT_EQ(shown.copy(0, 300, 800, 300), app_->frame->picture.copy(0, 0, 800, 300));
  // The icons down to the beat display, which starts on row 46.
  auto icon = [](int view) { return toQRect(kViewIconRects[view]).adjusted(0, 0, 0, -4); };
  EXPECT_EQ(shown.copy(icon(1)), app_->topPressedImage->picture.copy(icon(1)));
  EXPECT_EQ(shown.copy(icon(2)), app_->topImage->picture.copy(icon(2)));
  EXPECT_EQ(shown.pixel(400, 160), buttonFaceColour().rgb());

  app_->onActivateApp(true);
  app_->switchView(0);
  pumpEvents(100);
  const QImage beats = window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(beats.pixel(400, 160), qRgb(0, 0, 0));  // two silent decks
  EXPECT_EQ(beats.copy(icon(0)), app_->topPressedImage->picture.copy(icon(0)));
}

// Deck 0 plays; in view 0 its graph rises from the bottom of the beat display in
// the active deck's colour, and in the other deck's colour once deck 1 is active.
TEST_F(MixerAppTest, BeatDisplayDrawsThePlayingDeckInTheColourOfItsSide) {
  settings(testing::kWindowedSettings);
  ASSERT_EQ(start(), 0);
  loadAndPlay(0, "beat_120bpm.mp3");
  pumpEvents(400);
  int others[kScopeColumns];
  int active[kScopeColumns];
  app_->fillScopeSeries(others, active);
  EXPECT_GT(*std::max_element(active, active + kScopeColumns), 0);
  EXPECT_EQ(*std::max_element(others, others + kScopeColumns), 0);

  app_->selectDeck(1);
  app_->fillScopeSeries(others, active);
  EXPECT_EQ(*std::max_element(active, active + kScopeColumns), 0);
  EXPECT_GT(*std::max_element(others, others + kScopeColumns), 0);
}

}  // namespace
}  // namespace mixotron

namespace mixotron {
namespace {

int countPixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& match) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) count += match(image.pixel(x, y)) ? 1 : 0;
  }
  return count;
}

// The whole screen as a DJ sees it with both decks loaded, deck 0 playing, in the
// beat display view; written to mixotron_screen.png (and a twice-enlarged deck
// panel, mixotron_panel_x2.png) in the build tree for a look.
TEST_F(MixerAppTest, ScreenWithTwoDecksLoadedAndOnePlaying) {
  ASSERT_EQ(start(), 0);
  app_->onActivateApp(true);
  TrackEntry playing;
  playing.artist = "Test Signals";
  playing.title = "Kick and Hat at 120";
  playing.path = testing::fixturePath("beat_120bpm.mp3").string();
  app_->deckEntries[0] = cloneTrackEntry(playing);
  TrackEntry cued;
  cued.title = "Quiet tone then pink noise, variable bit rate";
  cued.path = testing::fixturePath("vbr_stereo.mp3").string();
  app_->deckEntries[1] = cloneTrackEntry(cued);

  Deck* second = app_->deck(1);
  second->requestLoad(cued.path);
  ASSERT_TRUE(pumpUntil([&] { return second->duration.load() > 0; }));
  second->setPitch(4300);
  ASSERT_TRUE(pumpUntil([&] { return second->pitch.load() == 4300; }));
  loadAndPlay(0, "beat_120bpm.mp3");
  app_->deckLevel = {256, 160};
  app_->selectDeck(0);
  app_->switchView(0);
  pumpEvents(3000);

  const QImage screen = window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
  screen.save(QStringLiteral(MIXOTRON_SHELL_OUTPUT_DIR "/mixotron_screen.png"));
  screen.copy(0, 300, 800, 300)
      .scaled(1600, 600, Qt::IgnoreAspectRatio, Qt::FastTransformation)
      .save(QStringLiteral(MIXOTRON_SHELL_OUTPUT_DIR "/mixotron_panel_x2.png"));

  // The playing deck's graph in the active side's green, rising from the bottom.
  const QRect beats = toQRect(kBeatDisplayRect);
  EXPECT_GT(countPixels(screen, beats, [](QRgb c) { return qGreen(c) > 200 && qRed(c) < 60; }),
            500);
  EXPECT_EQ(countPixels(screen, QRect(beats.left(), beats.top(), beats.width(), 1),
                        [](QRgb c) { return c != qRgb(0, 0, 0); }),
            0);
  // Times instead of the notice on both decks, and the pitch of deck 1 drawn.
  EXPECT_EQ(app_->deckNotice[0].load(), NOTICE_NONE);
  EXPECT_EQ(app_->deckNotice[1].load(), NOTICE_NONE);
  EXPECT_EQ(app_->pitchMarkPos[1], pitchMarkerTopLeft(1, 4300));
}

}  // namespace
}  // namespace mixotron
