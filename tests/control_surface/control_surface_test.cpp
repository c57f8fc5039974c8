// The mouse, the drops and the keyboard in a started mixer on a headless screen.
#include "mixer/app/joystick_poller.h"
#include "mixer/app/keyboard_interceptor.h"
#include "mixer/app/main_window.h"
#include "mixer/app/mixer_app.h"
#include "mixer/app/window_message_event.h"
#include "mixer/app/window_messages.h"
#include "mixer/browser/browser.h"
#include "mixer/browser/browser_list_view.h"
#include "mixer/deck/deck.h"
#include "mixer/output/audio_engine.h"
#include "mixer/surface/mixer_commands.h"
#include "mixer/surface/pointer_targets.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/shell/recording_mixer.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>

namespace mixotron {
namespace {

namespace fs = std::filesystem;
using testing::pumpUntil;
using testing::ScriptedDialogs;

// Vertical offset of the deck panel in window coordinates; every deck-panel point below (buttons,
// platter, arc, pad) is written as its panel y plus this, while toolbar and browser points such as
// y=20 or y=150 are not.
constexpr int kPanel = 300;

// Key codes passed straight to onKeyDown, which also takes plain letters such as 'P' and
// function-key codes counted from 112 (112 + 3 is F4, 118 is F7 further down).
enum Key : int { kTab = 9, kEnter = 13, kEsc = 27, kSpace = 32, kPageUp = 33, kLeft = 37 };

// Each test gets a started MixerApp and MainWindow in its own temp directory, with ScriptedDialogs
// answering message boxes from a queue and recording every question. The helpers drive the app
// through its own mouse, key and drag entry points and then poll with pumpUntil, because loads,
// plays, seeks and pitch changes take effect asynchronously.
class ControlSurfaceTest : public testing::IsolatedTest {
 protected:
  void SetUp() override {
    IsolatedTest::SetUp();
    // The settings must exist before MixerApp is built so onCreate reads the windowed settings; a
    // nonzero onCreate result fails the test and prints fatal_.
    testing::writeMixerSettings(tempDir() / "config", testing::kWindowedSettings);
    // fatal_ and dialogs_ are held by reference; being declared before app_, they are destroyed
    // after it.
    app_ = std::make_unique<MixerApp>(fatal_, dialogs_);
    window_ = std::make_unique<MainWindow>(*app_);
    ASSERT_EQ(app_->onCreate(window_.get()), 0) << fatal_;
    browser_ = app_->browser.get();
  }

  void TearDown() override {
    // onWindowDestroyed is skipped when the app already asked to quit, so shutdown runs only once;
    // the window goes before the app because MainWindow was built on a reference to it.
    if (app_ && !app_->quitRequested) app_->onWindowDestroyed();
    window_.reset();
    app_.reset();
    IsolatedTest::TearDown();
  }

  static TrackEntryPtr entryFor(const std::string& fixture) {
    // The title is the fixture name, which is what the tests compare against deckEntries and
    // playlist titles.
    auto entry = std::make_unique<TrackEntry>();
    entry->path = testing::fixturePath(fixture).string();
    entry->title = fixture;
    return entry;
  }

  Deck& deck(int i) { return *app_->deck(i); }

  // Loads a fixture onto a deck and waits until the deck holds it.
  void load(int d, const char* fixture) {
    app_->loadTrack(d, *entryFor(fixture));
    // pumpUntil returns false on timeout, so a load that never settles fails here instead of in a
    // later check.
    ASSERT_TRUE(pumpUntil([&] { return deck(d).position.load() >= 0 && !deck(d).loadPending(); }));
  }

  void play(int d) {
    deck(d).play();
    // play() only requests playback; the wait lasts until the playing flag turns nonzero.
    ASSERT_TRUE(pumpUntil([&] { return deck(d).playing.load() != 0; }));
  }

  // Lets a deck decode and analyse until its tempo is known.
  void waitForTempo(int d) {
    // Tempo detection runs in the background, so this wait gets a limit of 10000 where the other
    // waits use pumpUntil's default.
    ASSERT_TRUE(pumpUntil([&] { return deck(d).effectiveBpm() > 0.0f; }, 10000));
  }

  // onMouseDown's first argument is true for the left button; the scratch test passes false for
  // the right one.
  void click(int x, int y) {
    app_->onMouseDown(true, x, y);
    app_->onMouseUp(x, y);
  }

  // The screen point on deck d's pitch arc that gives `pitch`.
  static QPoint arcPoint(int d, double pitch) {
    // Maps pitch linearly to an angle: 4506 gives -0.95 rad and 3686 gives 820 / 555.56 - 0.95 ≈
    // 0.526 rad. The point lies 120 pixels from (140, 143) for deck 0, mirrored around x=660 for
    // deck 1. Example for deck 0 at 4300: angle ≈ -0.579, dx ≈ 100.4, dy ≈ -65.7, so x = 240 and y
    // = 209 + kPanel = 509.
    const double angle = (4506.0 - pitch) / 555.5555555555555 - 0.95;
    const double dx = 120.0 * std::cos(angle);
    const double dy = 120.0 * std::sin(angle);
    const int x = static_cast<int>(std::lround(d == 0 ? 140.0 + dx : 660.0 - dx));
    return QPoint(x, static_cast<int>(std::lround(143.0 - dy)) + kPanel);
  }

  // A drag of these fixtures as the browser starts one.
  void dragFixtures(std::initializer_list<const char*> fixtures) {
    // This reproduces the state the browser sets at drag start, which the app reads on the
    // following onMouseUp.
    for (const char* fixture : fixtures) browser_->dragEntries.push_back(entryFor(fixture));
    startDrag();
  }

  void startDrag() {
    // dragCount has to match dragEntries; after a drop the tests expect the count to be 0, the
    // entries gone and no override cursor, so the drop undoes the cursor pushed here.
    browser_->dragCount = static_cast<int>(browser_->dragEntries.size());
    QGuiApplication::setOverrideCursor(*app_->cursorDropMany);
  }

  // A playlist of the fixtures, in order.
  void fillPlaylist(std::initializer_list<const char*> fixtures) {
    // Index -1 appends, which keeps the given order.
    for (const char* fixture : fixtures) browser_->insertPlaylistEntry(-1, entryFor(fixture));
  }

  std::vector<std::string> playlistTitles() const {
    std::vector<std::string> titles;
    for (size_t i = 0; i < browser_->playlist.size(); ++i) {
      titles.push_back(browser_->playlist.entry(i).title);
    }
    return titles;
  }

  // The browser's own drag of these playlist rows.
  void dragPlaylistRows(std::initializer_list<int> rows) {
    // The selection is cleared first so rows from an earlier case don't join the drag; the
    // assertion checks that each selected row became part of it.
    BrowserListView* list = browser_->playlistView;
    list->clearSelection();
    for (int row : rows) {
      list->selectionModel()->select(list->model()->index(row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    browser_->beginTrackDrag(list);
    ASSERT_EQ(browser_->dragCount, static_cast<int>(rows.size()));
  }

  // A key press as the window system delivers it, with the key's hardware code.
  void pressKey(int qtKey, Qt::KeyboardModifiers modifiers, quint32 scanCode) {
    // The native virtual key and modifiers are 0, so only the scan code tells the key's place.
    // sendEvent delivers synchronously to the QWindow, where the app-wide KeyboardInterceptor sees
    // it like real input.
    QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, scanCode, 0, 0);
    QCoreApplication::sendEvent(window_->windowHandle(), &press);
  }

  void showActiveWindow() {
    window_->show();
    // The focus checks and key clicks in the keyboard tests need the window to be active, not only
    // shown.
    QApplication::setActiveWindow(window_.get());
  }

  std::string fatal_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<MixerApp> app_;
  std::unique_ptr<MainWindow> window_;
  // Not owned: it points into app_->browser and is valid only until app_ is reset.
  Browser* browser_ = nullptr;
};

TEST_F(ControlSurfaceTest, DeckButtonsDoWhatTheirLabelsSay) {
  load(0, "beat_120bpm.mp3");
  // Play (292, 92), then pause (300, 130).
  app_->onMouseDown(true, 292, 92 + kPanel);
  // While the mouse is held, pressedButton is the index of the button hit (4 for play); the
  // release sets it back to -1.
  EXPECT_EQ(app_->pressedButton, 4);
  app_->onMouseUp(292, 92 + kPanel);
  EXPECT_EQ(app_->pressedButton, -1);
  // The deck is let run past 0.05 so that the cue point set after the pause is above 0, which is
  // what the following wait detects.
  ASSERT_TRUE(pumpUntil([&] { return deck(0).position.load() > 0.05f; }));
  click(300, 130 + kPanel);
  ASSERT_TRUE(pumpUntil([&] { return deck(0).playing.load() == 0; }));
  // Memo (285, 207) sets the cue point where the deck stands.
  const float here = deck(0).position.load();
  click(285, 207 + kPanel);
  ASSERT_TRUE(pumpUntil([&] { return deck(0).analyzer().trackInfo().cuePoint.load() > 0.0f; }));
  // The cue point and the position share one scale, compared within 0.01.
  EXPECT_NEAR(deck(0).analyzer().trackInfo().cuePoint.load(), here, 0.01);
  // Deck 1's select button (539, 260) makes it the active deck; the pitch zero
  // button of deck 0 brings its pitch back to normal.
  click(539, 260 + kPanel);
  EXPECT_EQ(app_->activeDeck.load(), 1);
  // The pitch is moved away from the normal 4096 first so that the pitch zero button has something
  // visible to undo.
  app_->setDeckPitch(0, 4200);
  ASSERT_TRUE(pumpUntil([&] { return deck(0).pitch.load() == 4200; }));
  click(236, 162 + kPanel);
  ASSERT_TRUE(pumpUntil([&] { return deck(0).pitch.load() == 4096; }));
  // A click on the platter's right side seeks to a quarter of the track.
  click(151 + 50, 144 + kPanel);
  ASSERT_TRUE(pumpUntil([&] { return std::abs(deck(0).position.load() - 0.25f) < 0.01f; }));
  // The tempo lock marks the tempo as the DJ's own.
  waitForTempo(0);
  // The tempo lock is clicked only after waitForTempo, once the deck has a tempo it can fix.
  click(160, 30 + kPanel);
  ASSERT_TRUE(pumpUntil([&] {
    return deck(0).analyzer().trackInfo().bpmConfidence.load() == TrackInfo::kUserFixedConfidence;
  }));
}

// With deck 1 empty, deck 0's sync registers no pressed button, queues no pitch, leaves 4096 and
// keeps needsBpmMatch set.
TEST_F(ControlSurfaceTest, SyncWithoutATempoOnTheOtherDeckChangesNothing) {
  load(0, "beat_120bpm.mp3");
  waitForTempo(0);
  app_->onMouseDown(true, 324, 45 + kPanel);
  EXPECT_EQ(app_->pressedButton, -1);
  EXPECT_EQ(deck(0).pendingPitch.load(), 0);
  EXPECT_EQ(deck(0).pitch.load(), 4096);
  EXPECT_TRUE(deck(0).needsBpmMatch.load());
  app_->onMouseUp(324, 45 + kPanel);
}

TEST_F(ControlSurfaceTest, SyncMatchesTheTempoOfTheOtherDeck) {
  load(0, "beat_120bpm.mp3");
  load(1, "beat_126bpm.mp3");
  waitForTempo(0);
  waitForTempo(1);
  app_->onMouseDown(true, 477, 45 + kPanel);  // deck 1's sync
  EXPECT_EQ(app_->pressedButton, 13);
  app_->onMouseUp(477, 45 + kPanel);
  // Deck 1's 126 BPM is brought to deck 0's 120, so its pitch ends below 4096.
  ASSERT_TRUE(pumpUntil([&] { return std::abs(deck(1).effectiveBpm() - deck(0).effectiveBpm()) < 0.2f; }));
  EXPECT_LT(deck(1).pitch.load(), 4096);
}

TEST_F(ControlSurfaceTest, PitchArcEndsClampAndBeyondThemNothingHappens) {
  load(0, "beat_120bpm.mp3");
  struct Case {
    double asked;
    int expected;
  };
  // Inside the range the asked pitch is kept; 4530 clamps to the upper end 4506 and 3660 to the
  // lower end 3686. The last case moves the pitch off the ends before the beyond checks. The
  // tolerance of 3 covers arcPoint's rounding to whole pixels.
  const Case cases[] = {{4300, 4300}, {4530, 4506}, {3660, 3686}, {4000, 4000}};
  for (const Case& c : cases) {
    const QPoint at = arcPoint(0, c.asked);
    click(at.x(), at.y());
    ASSERT_TRUE(pumpUntil([&] { return std::abs(deck(0).pitch.load() - c.expected) <= 3; }))
        << c.asked << " gave " << deck(0).pitch.load();
  }
  // Beyond the ends of the arc, nothing.
  for (double beyond : {4600.0, 3550.0}) {
    const int before = deck(0).pitch.load();
    const QPoint at = arcPoint(0, beyond);
    click(at.x(), at.y());
    testing::pumpEvents(30);
    EXPECT_EQ(deck(0).pitch.load(), before) << beyond;
    EXPECT_EQ(app_->pitchDragDeck, -1);
  }
}

TEST_F(ControlSurfaceTest, TheToolbarSwitchesViewsAndTheRightButtonScratchesTheOtherDeck) {
  // Toolbar points carry no kPanel offset: x=130 opens view 1 and x=60 returns to view 0.
  app_->onMouseDown(true, 130, 20);  // the files icon
  app_->onMouseUp(130, 20);
  EXPECT_EQ(app_->view, 1);
  app_->onMouseDown(true, 60, 20);  // the beat display's icon
  app_->onMouseUp(60, 20);
  EXPECT_EQ(app_->view, 0);

  load(1, "beat_120bpm.mp3");
  // With deck 0 active, deck 1 is the other deck and gets the right-button scratch.
  app_->selectDeck(0);
  // More than 10000 queued frames are awaited so the scratch has decoded audio to move over.
  ASSERT_TRUE(pumpUntil([&] { return deck(1).queued.load() > 10000; }));
  const int before = deck(1).playPos.load();
  app_->onMouseDown(false, 400, 150);
  EXPECT_EQ(app_->scratchDeck, 1);
  app_->onMouseMove(390, 150);  // ten pixels to the left: 720 frames on
  ASSERT_TRUE(pumpUntil([&] { return deck(1).playPos.load() != before; }));
  // The difference is taken modulo kRingFrames so a wrap in the ring still gives 720; ten pixels
  // to the left give 720 frames forward.
  EXPECT_EQ((deck(1).playPos.load() - before + Deck::kRingFrames) % Deck::kRingFrames, 720);
  app_->onMouseUp(390, 150);
  EXPECT_EQ(app_->scratchDeck, -1);
}

TEST_F(ControlSurfaceTest, DraggingOnThePadSetsBothLevels) {
  // The pad drag keeps following moves outside the pad: (0, 383) gives {256, 0} and (338, 0) gives
  // {256, 256}, so the levels stay within 0 to 256.
  const QPoint pad(400, 144 + kPanel);
  app_->onMouseDown(true, pad.x(), pad.y());
  EXPECT_TRUE(app_->padDragging);
  app_->onMouseMove(0, 383);  // far left
  EXPECT_EQ(app_->deckLevel, (std::array<int, 2>{256, 0}));
  app_->onMouseMove(338, 0);  // above the top corner
  EXPECT_EQ(app_->deckLevel, (std::array<int, 2>{256, 256}));
  app_->onMouseUp(338, 0);
  EXPECT_FALSE(app_->padDragging);
}

TEST_F(ControlSurfaceTest, TwoTracksDroppedOnDeckZeroWithDeckOneEmptyLoadBoth) {
  dragFixtures({"beat_120bpm.mp3", "beat_126bpm.mp3"});
  // A drop on deck 0 with deck 1 empty loads the first entry there and the second on deck 1; the
  // drag state and cursor are cleared and the playlist stays untouched.
  app_->onMouseUp(151, 144 + kPanel);
  ASSERT_TRUE(app_->deckEntries[0] && app_->deckEntries[1]);
  EXPECT_EQ(app_->deckEntries[0]->title, "beat_120bpm.mp3");
  EXPECT_EQ(app_->deckEntries[1]->title, "beat_126bpm.mp3");
  EXPECT_EQ(browser_->dragCount, 0);
  EXPECT_TRUE(browser_->dragEntries.empty());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(browser_->playlist.empty());
}

TEST_F(ControlSurfaceTest, WithDeckOneLoadedTheSecondTrackHeadsThePlaylist) {
  load(1, "tone_stereo_44k.mp3");
  dragFixtures({"beat_120bpm.mp3", "beat_126bpm.mp3"});
  // Deck 1 already holds a track, so the second dropped entry goes to the playlist instead of
  // replacing it.
  app_->onMouseUp(151, 144 + kPanel);
  EXPECT_EQ(app_->deckEntries[0]->title, "beat_120bpm.mp3");
  EXPECT_EQ(app_->deckEntries[1]->title, "tone_stereo_44k.mp3");
  ASSERT_EQ(browser_->playlist.size(), 1u);
  EXPECT_EQ(browser_->playlist.entry(0).title, "beat_126bpm.mp3");
}

TEST_F(ControlSurfaceTest, ThreeTracksIntoAnEmptyPlaylistWithAutoMixFillBothDecks) {
  window_->show();
  // View 2 has the auto-mix box; (500, 150), without kPanel, lies over that view's list. autoMix
  // is static, so the setting is shared by all Browser instances.
  app_->switchView(2);
  browser_->autoMixBox->click();
  ASSERT_TRUE(Browser::autoMix.load());
  dragFixtures({"beat_120bpm.mp3", "beat_126bpm.mp3", "tone_stereo_44k.mp3"});
  // With auto mix on and both decks empty, the first two entries fill the decks and the third
  // remains in the playlist.
  app_->onMouseUp(500, 150);
  ASSERT_TRUE(app_->deckEntries[0] && app_->deckEntries[1]);
  EXPECT_EQ(app_->deckEntries[0]->title, "beat_120bpm.mp3");
  EXPECT_EQ(app_->deckEntries[1]->title, "beat_126bpm.mp3");
  ASSERT_EQ(browser_->playlist.size(), 1u);
  EXPECT_EQ(browser_->playlist.entry(0).title, "tone_stereo_44k.mp3");
  EXPECT_EQ(app_->view, 2);  // loading keeps view 2
}

TEST_F(ControlSurfaceTest, ADropOnAnAudibleDeckAsksFirst) {
  load(0, "beat_120bpm.mp3");
  play(0);
  // The queued Cancel answers the warning, so deck 0 keeps its track; the drag still ends.
  dialogs_.answers.push_back(QMessageBox::Cancel);
  dragFixtures({"tone_stereo_44k.mp3"});
  app_->onMouseUp(151, 144 + kPanel);
  ASSERT_EQ(dialogs_.asked.size(), 1u);
  EXPECT_EQ(dialogs_.asked[0].text,
            QStringLiteral("Warning ! A music is still beeing played on this desk !"));
  EXPECT_EQ(dialogs_.asked[0].title, QStringLiteral("Mixotron"));
  EXPECT_EQ(dialogs_.asked[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(app_->deckEntries[0]->title, "beat_120bpm.mp3");
  EXPECT_EQ(browser_->dragCount, 0);
  // Quiet enough: no question.
  app_->deckLevel[0] = 50;
  dragFixtures({"tone_stereo_44k.mp3"});
  app_->onMouseUp(151, 144 + kPanel);
  EXPECT_EQ(dialogs_.asked.size(), 1u);
  EXPECT_EQ(app_->deckEntries[0]->title, "tone_stereo_44k.mp3");
}

TEST_F(ControlSurfaceTest, ADropOverTheFileListShowsTheDropCursorButChangesNothing) {
  window_->show();
  app_->switchView(1);
  dragFixtures({"beat_120bpm.mp3"});
  app_->onMouseMove(400, 150);
  // The cursors are compared by pixmap image: (400, 150) over the file list shows the one-entry
  // drop cursor and (400, 30) the no-drop one.
  EXPECT_EQ(QGuiApplication::overrideCursor()->pixmap().toImage(), app_->cursorDropOne->pixmap().toImage());
  app_->onMouseMove(400, 30);
  EXPECT_EQ(QGuiApplication::overrideCursor()->pixmap().toImage(),
            app_->cursorNoDropOne->pixmap().toImage());
  // Releasing over the file list loads nothing, adds nothing and still ends the drag.
  app_->onMouseUp(400, 150);
  EXPECT_FALSE(app_->deckEntries[0]);
  EXPECT_TRUE(browser_->playlist.empty());
  EXPECT_EQ(browser_->dragCount, 0);
}

TEST_F(ControlSurfaceTest, TheKeyboardTableActsOnTheActiveDeck) {
  load(0, "beat_120bpm.mp3");
  app_->setDeckPitch(0, 3700);
  ASSERT_TRUE(pumpUntil([&] { return deck(0).pitch.load() == 3700; }));
  // From 3700, PageUp ends at the lower end 3686.
  EXPECT_TRUE(app_->onKeyDown(kPageUp));
  ASSERT_TRUE(pumpUntil([&] { return deck(0).pitch.load() == 3686; }));

  app_->setDeckPitch(0, 4506);
  ASSERT_TRUE(pumpUntil([&] { return deck(0).pitch.load() == 4506; }));
  // The jump is measured only once no earlier jump is pending, so the 281 frames come from this
  // key alone.
  ASSERT_TRUE(pumpUntil([&] { return deck(0).pendingJump.load() == 0; }));
  // The paused deck moves its play place in the ring by exactly the jump.
  const int before = deck(0).playPos.load();
  EXPECT_TRUE(app_->onKeyDown(kLeft));
  ASSERT_TRUE(pumpUntil([&] { return deck(0).playPos.load() != before; }));
  // At pitch 4506 the Left key moves the paused deck's ring position by 281 frames, taken modulo
  // kRingFrames.
  EXPECT_EQ((deck(0).playPos.load() - before + Deck::kRingFrames) % Deck::kRingFrames, 281);

  EXPECT_TRUE(app_->onKeyDown(kSpace));
  ASSERT_TRUE(pumpUntil([&] { return deck(0).playing.load() != 0; }));
  EXPECT_TRUE(app_->onKeyDown('P'));
  ASSERT_TRUE(pumpUntil([&] { return deck(0).playing.load() == 0; }));
  // Tab moves the active deck from 0 to 1; F4 switches to view 3.
  EXPECT_TRUE(app_->onKeyDown(kTab));
  EXPECT_EQ(app_->activeDeck.load(), 1);
  EXPECT_TRUE(app_->onKeyDown(112 + 3));  // F4
  EXPECT_EQ(app_->view, 3);
  // Letters without a use are taken all the same; other keys pass.
  EXPECT_TRUE(app_->onKeyDown('X'));
  EXPECT_FALSE(app_->onKeyDown('5'));
}

TEST_F(ControlSurfaceTest, LettersNeverReachTheListsButReachTheSearchEdit) {
  window_->show();
  QApplication::setActiveWindow(window_.get());
  // Installed on the application, the interceptor sees key events before any widget; it is removed
  // before it goes out of scope.
  KeyboardInterceptor keyboard(*app_, *window_);
  QCoreApplication::instance()->installEventFilter(&keyboard);
  app_->switchView(3);
  for (const char* title : {"Alpha", "Bravo", "Charlie"}) {
    auto entry = std::make_unique<TrackEntry>();
    entry->title = title;
    browser_->history.insert(-1, std::move(entry), ICON_KNOWN);
  }
  browser_->historyView->setFocus();
  browser_->historyView->setCurrentIndex(browser_->historyView->model()->index(0, 0));
  // If C reached the focused history list, keyboard search would move the current row to
  // "Charlie"; it stays at row 0.
  QTest::keyClick(window_->windowHandle(), Qt::Key_C);
  EXPECT_EQ(browser_->historyView->currentIndex().row(), 0);

  app_->switchView(4);
  // In view 4 searchTyping turns on, and letters then go to the search edit.
  ASSERT_TRUE(pumpUntil([&] { return app_->searchTyping; }));
  for (Qt::Key letter : {Qt::Key_S, Qt::Key_O, Qt::Key_N, Qt::Key_G}) {
    QTest::keyClick(window_->windowHandle(), letter, Qt::NoModifier);
  }
  EXPECT_EQ(browser_->searchEdit->text().toLower(), QStringLiteral("song"));
  // Enter runs the search through the search button.
  QTest::keyClick(window_->windowHandle(), Qt::Key_Return);
  // Return stores the typed text as searchText in upper case.
  EXPECT_EQ(browser_->searchText, "SONG");
  // Esc gives the keys back to the decks; the edit keeps the focus.
  QTest::keyClick(window_->windowHandle(), Qt::Key_Escape);
  EXPECT_FALSE(app_->searchTyping);
  // After Esc, Z goes to the decks, not the edit, whose text stays "song".
  QTest::keyClick(window_->windowHandle(), Qt::Key_Z);
  EXPECT_EQ(browser_->searchEdit->text().toLower(), QStringLiteral("song"));
  QCoreApplication::instance()->removeEventFilter(&keyboard);
}

TEST_F(ControlSurfaceTest, AMixPointStartsTheMixAndTheTimerRunsIt) {
  window_->show();
  app_->switchView(2);
  load(0, "beat_120bpm.mp3");
  load(1, "beat_126bpm.mp3");
  play(0);
  waitForTempo(0);
  waitForTempo(1);
  // A mix point posted for deck 1 starts the mix: timer period 200, the button held down, the
  // levels at {256, 0} and deck 1 set playing.
  QCoreApplication::postEvent(window_.get(), new WindowMessageEvent(kMixPointEvent, 1));
  ASSERT_TRUE(pumpUntil([&] { return app_->mixTimerActive != 0; }));
  EXPECT_EQ(app_->timers.periodOf(TIMER_MIX), 200);
  EXPECT_TRUE(browser_->mixNowButton->isDown());
  EXPECT_EQ(app_->deckLevel, (std::array<int, 2>{256, 0}));
  ASSERT_TRUE(pumpUntil([&] { return deck(1).playing.load() != 0; }));
  // The timer is ticked by hand; 16 ticks bring deck 1 to full, and the outgoing deck 0 becomes
  // the active one.
  for (int step = 1; step <= 16; ++step) app_->onTimer(TIMER_MIX);
  EXPECT_EQ(app_->deckLevel, (std::array<int, 2>{256, 256}));
  EXPECT_EQ(app_->activeDeck.load(), 0);  // the outgoing deck, now active
  // The short mix jumps to the fade-out; the end stops the timer.
  for (int step = 17; step <= 33; ++step) app_->onTimer(TIMER_MIX);
  EXPECT_EQ(app_->deckLevel, (std::array<int, 2>{0, 256}));
  EXPECT_EQ(app_->mixTimerActive, 0);
  EXPECT_FALSE(browser_->mixNowButton->isDown());
}

TEST_F(ControlSurfaceTest, MixNowPlaysTheOtherDeckAndASecondClickStopsAMix) {
  window_->show();
  app_->switchView(2);
  load(0, "beat_120bpm.mp3");
  load(1, "beat_126bpm.mp3");
  // With deck 0 active and paused, the first click only plays deck 1; no mix timer is checked yet.
  app_->selectDeck(0);
  browser_->mixNowButton->click();
  ASSERT_TRUE(pumpUntil([&] { return deck(1).playing.load() != 0; }));
  EXPECT_EQ(deck(0).playing.load(), 0);
  // The second click brings the active deck 0 in and starts the mix timer.
  browser_->mixNowButton->click();  // the active deck 0 comes in
  ASSERT_TRUE(pumpUntil([&] { return app_->mixTimerActive != 0; }));
  app_->onTimer(TIMER_MIX);
  app_->onTimer(TIMER_MIX);
  const std::array<int, 2> levels = app_->deckLevel;
  // A click during the mix stops the timer and leaves the levels where the two ticks put them.
  browser_->mixNowButton->click();
  EXPECT_EQ(app_->mixTimerActive, 0);
  EXPECT_EQ(app_->deckLevel, levels);
  // Outside view 2 the button does nothing.
  app_->switchView(1);
  // Outside view 2 the IDC_MIX_NOW command starts no mix.
  browser_->onCommand(IDC_MIX_NOW);
  EXPECT_EQ(app_->mixTimerActive, 0);
}

TEST_F(ControlSurfaceTest, EntriesDraggedOutOfThePlaylistAndNotUsedGoBackToTheirRows) {
  window_->show();
  app_->switchView(2);
  load(0, "beat_120bpm.mp3");
  play(0);
  const std::vector<std::string> all{"tone_stereo_44k.mp3", "beat_126bpm.mp3", "beat_short_a.mp3",
                                     "beat_short_b.mp3"};
  struct Case {
    const char* where;
    QPoint at;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"over the file list", {200, 150}, all},
      {"on the toolbar", {600, 20}, all},
      {"outside the window", {900, 700}, all},
      // The first goes back after Cancel; the second still goes to the empty deck 1.
      {"Cancel on the audible deck", {151, 144 + kPanel}, {all[0], all[1], all[2]}},
  };
  // Each case refills the playlist, queues a Cancel and drags rows 1 and 3, which leaves two rows
  // in the playlist during the drag.
  for (const Case& c : cases) {
    browser_->playlist.clear();
    fillPlaylist(
        {"tone_stereo_44k.mp3", "beat_126bpm.mp3", "beat_short_a.mp3", "beat_short_b.mp3"});
    dialogs_.answers.push_back(QMessageBox::Cancel);
    dragPlaylistRows({1, 3});
    ASSERT_EQ(browser_->playlist.size(), 2u);
    app_->onMouseUp(c.at.x(), c.at.y());
    // On a miss, both rows return to their places. On audible deck 0 with Cancel, beat_126 returns
    // while beat_short_b still loads the empty deck 1.
    EXPECT_EQ(playlistTitles(), c.left) << c.where;
    EXPECT_EQ(browser_->dragCount, 0) << c.where;
    EXPECT_TRUE(browser_->dragRows.empty()) << c.where;
    // Clearing the answers keeps an unused Cancel from answering a later question.
    dialogs_.answers.clear();
  }
  EXPECT_EQ(app_->deckEntries[0]->title, "beat_120bpm.mp3");
  ASSERT_TRUE(app_->deckEntries[1]);
  EXPECT_EQ(app_->deckEntries[1]->title, "beat_short_b.mp3");

  // Taken by the drop, they stay out: onto the deck (OK) or moved within the playlist.
  dragPlaylistRows({1});
  // Deck 0 is still audible; the drop loads beat_126 and it does not return to the playlist.
  app_->onMouseUp(151, 144 + kPanel);
  EXPECT_EQ(app_->deckEntries[0]->title, "beat_126bpm.mp3");
  EXPECT_EQ(playlistTitles(), (std::vector<std::string>{all[0], all[2]}));
  dragPlaylistRows({0});
  // (500, 270) lies below the last row, so row 0 moves to the end.
  app_->onMouseUp(500, 270);  // below the last row: to the end
  EXPECT_EQ(playlistTitles(), (std::vector<std::string>{all[2], all[0]}));
}

TEST_F(ControlSurfaceTest, APlaylistFileDroppedOnAnAudibleDeckAsksFirst) {
  const fs::path m3u = tempDir() / "set.m3u";
  {
    std::ofstream out(m3u);
    // The playlist file lists two tracks, which go to deck 0 and deck 1 in order once accepted.
    out << testing::fixturePath("tone_stereo_44k.mp3").string() << "\n"
        << testing::fixturePath("beat_126bpm.mp3").string() << "\n";
  }
  load(0, "beat_120bpm.mp3");
  play(0);
  auto dragPlaylistFile = [&] {
    auto entry = std::make_unique<TrackEntry>();
    entry->path = m3u.string();
    entry->title = "set.m3u";
    entry->status = TRACK_PLAYLIST;
    browser_->dragEntries.push_back(std::move(entry));
    startDrag();
  };
  dialogs_.answers.push_back(QMessageBox::Cancel);
  dragPlaylistFile();
  // The warning's Cancel refuses the whole file: both decks keep what they had, the playlist stays
  // empty and the drag ends.
  app_->onMouseUp(151, 144 + kPanel);
  ASSERT_EQ(dialogs_.asked.size(), 1u);
  EXPECT_EQ(dialogs_.asked[0].text,
            QStringLiteral("Warning ! A music is still beeing played on this desk !"));
  EXPECT_EQ(app_->deckEntries[0]->title, "beat_120bpm.mp3");
  EXPECT_FALSE(app_->deckEntries[1]);
  EXPECT_TRUE(browser_->playlist.empty());
  EXPECT_EQ(browser_->dragCount, 0);

  dialogs_.answers.push_back(QMessageBox::Ok);
  dragPlaylistFile();
  app_->onMouseUp(151, 144 + kPanel);
  EXPECT_EQ(dialogs_.asked.size(), 2u);
  EXPECT_EQ(app_->deckEntries[0]->path, testing::fixturePath("tone_stereo_44k.mp3").string());
  ASSERT_TRUE(app_->deckEntries[1]);
  EXPECT_EQ(app_->deckEntries[1]->path, testing::fixturePath("beat_126bpm.mp3").string());
}

TEST_F(ControlSurfaceTest, TheAudibleDeckWarningAndTheQuitQuestionLeaveTheKeysWhereTheyWere) {
  showActiveWindow();
  KeyboardInterceptor keyboard(*app_, *window_);
  QCoreApplication::instance()->installEventFilter(&keyboard);
  app_->switchView(4);
  // The test starts with the focus on the results list and search typing off in view 4.
  browser_->resultsView->setFocus();
  ASSERT_TRUE(pumpUntil([&] {
    return QApplication::focusWidget() == browser_->resultsView && !app_->searchTyping;
  }));
  // After the question the keys are where they were, and the deck keys still
  // work: P pauses.
  auto expectKeysWhereTheyWere = [&] {
    testing::pumpEvents(20);
    EXPECT_EQ(QApplication::focusWidget(), browser_->resultsView);
    EXPECT_FALSE(app_->searchTyping);
    QTest::keyClick(window_->windowHandle(), Qt::Key_P);
    ASSERT_TRUE(pumpUntil([&] { return deck(0).playing.load() == 0; }));
    EXPECT_TRUE(browser_->searchEdit->text().isEmpty());
  };
  load(0, "beat_120bpm.mp3");
  play(0);
  dialogs_.answers.push_back(QMessageBox::Cancel);
  dragFixtures({"tone_stereo_44k.mp3"});
  app_->onMouseUp(151, 144 + kPanel);
  ASSERT_EQ(dialogs_.asked.size(), 1u);
  expectKeysWhereTheyWere();

  // The first check paused deck 0 with P, so it is started again before the quit question.
  play(0);
  dialogs_.answers.push_back(QMessageBox::No);
  // close() returning false after No means the window stays open.
  EXPECT_FALSE(window_->close());
  ASSERT_EQ(dialogs_.asked.size(), 2u);
  expectKeysWhereTheyWere();
  QCoreApplication::instance()->removeEventFilter(&keyboard);
}

TEST_F(ControlSurfaceTest, ADeckLetterWorksUnderAnyLayoutButNotWithAlt) {
  showActiveWindow();
  KeyboardInterceptor keyboard(*app_, *window_);
  QCoreApplication::instance()->installEventFilter(&keyboard);
  load(0, "beat_120bpm.mp3");
  play(0);
  // kPPlace is 25 + 8 = 33, the scan code of P's place.
  constexpr quint32 kPPlace = 25 + 8;  // the key code of P's place under X11 and Wayland
  // With Alt held, P is not taken as a deck key and deck 0 keeps playing through 100 pumps.
  pressKey(Qt::Key_P, Qt::AltModifier, kPPlace);
  testing::pumpEvents(100);
  EXPECT_NE(deck(0).playing.load(), 0);
  // A different layout's letter with P's scan code still pauses, so deck letters are matched by
  // key place.
  pressKey(0x0417, Qt::NoModifier, kPPlace);  // the Russian layout's letter on that key
  ASSERT_TRUE(pumpUntil([&] { return deck(0).playing.load() == 0; }));
  QCoreApplication::instance()->removeEventFilter(&keyboard);
}

TEST_F(ControlSurfaceTest, MixNowComesUpHoweverTheMixIsStopped) {
  window_->show();
  app_->switchView(2);
  load(0, "beat_120bpm.mp3");
  load(1, "beat_126bpm.mp3");
  play(0);
  // onJoystickMove is only handled while the joystick counts as captured.
  app_->joystickCaptured = true;
  struct Case {
    const char* what;
    std::function<void()> stop;
  };
  const Case cases[] = {
      {"the pad", [&] {
         app_->onMouseDown(true, 400, 144 + kPanel);
         app_->onMouseUp(400, 144 + kPanel);
       }},
      {"the mixing table", [&] { app_->onJoystickMove(JOY_BUTTON1, 0, 0); }},
      {"a load", [&] { app_->loadTrack(1, *entryFor("beat_126bpm.mp3")); }},
      {"a second click", [&] { browser_->mixNowButton->click(); }},
  };
  for (const Case& c : cases) {
    // Each case starts from deck 1 paused and loaded; the "a load" case replaces deck 1's track,
    // so the wait also covers position.
    deck(1).pause();
    ASSERT_TRUE(pumpUntil([&] {
      return deck(1).playing.load() == 0 && deck(1).position.load() >= 0;
    }));
    // startMix must set the timer and hold the button down before the case's way of stopping is
    // tried.
    app_->startMix(1);
    ASSERT_NE(app_->mixTimerActive, 0) << c.what;
    ASSERT_TRUE(browser_->mixNowButton->isDown()) << c.what;
    c.stop();
    EXPECT_EQ(app_->mixTimerActive, 0) << c.what;
    EXPECT_FALSE(browser_->mixNowButton->isDown()) << c.what;
  }
}

TEST_F(ControlSurfaceTest, OnlyAPlaylistEntryThatFailsToOpenPullsTheNextOne) {
  Browser::autoMix.store(true);
  auto missing = std::make_unique<TrackEntry>();
  missing->path = (tempDir() / "missing.mp3").string();
  missing->title = "missing.mp3";
  // The playlist gets a copy, so the local entry remains for the direct load below.
  browser_->insertPlaylistEntry(-1, cloneTrackEntry(*missing));
  fillPlaylist({"beat_120bpm.mp3"});

  // Loaded by the DJ: the notice stays and the playlist keeps its entries.
  app_->loadTrack(0, *missing);
  ASSERT_TRUE(pumpUntil([&] { return app_->deckNotice[0].load() == NOTICE_OPEN_FAILED; }));
  testing::pumpEvents(200);
  EXPECT_EQ(app_->deckNotice[0].load(), NOTICE_OPEN_FAILED);
  EXPECT_EQ(app_->deckEntries[0]->title, "missing.mp3");
  // A failed load by the DJ keeps the notice and both playlist entries.
  EXPECT_EQ(browser_->playlist.size(), 2u);

  // Fed by the playlist: the next entry follows at once.
  ASSERT_TRUE(browser_->loadNextFromPlaylist(0));
  ASSERT_TRUE(pumpUntil([&] { return app_->deckEntries[0]->title == "beat_120bpm.mp3"; }));
  ASSERT_TRUE(pumpUntil([&] { return deck(0).position.load() >= 0 && !deck(0).loadPending(); }));
  EXPECT_NE(app_->deckNotice[0].load(), NOTICE_OPEN_FAILED);
  EXPECT_TRUE(browser_->playlist.empty());
}

TEST_F(ControlSurfaceTest, AnEndReportedForADeckThatHoldsATrackAgainPullsNothing) {
  load(0, "beat_120bpm.mp3");
  Browser::autoMix.store(true);
  fillPlaylist({"beat_126bpm.mp3"});
  // The end reported for deck 0 while it still holds its track pulls nothing, although auto mix is
  // on.
  QCoreApplication::postEvent(window_.get(), new WindowMessageEvent(kTrackEndEvent, 0));
  testing::pumpEvents(50);
  EXPECT_EQ(app_->deckEntries[0]->title, "beat_120bpm.mp3");
  EXPECT_EQ(browser_->playlist.size(), 1u);
}

TEST_F(ControlSurfaceTest, KeyLockRecordingAndTheLearnWindowHaveTheirKeys) {
  showActiveWindow();
  KeyboardInterceptor keyboard(*app_, *window_);
  QCoreApplication::instance()->installEventFilter(&keyboard);
  load(1, "beat_120bpm.mp3");
  app_->selectDeck(1);
  // K on the active deck, under a Cyrillic layout as well (its letter on K's place).
  constexpr quint32 kKPlace = 37 + 8;
  pressKey(Qt::Key_K, Qt::NoModifier, kKPlace);
  ASSERT_TRUE(pumpUntil([&] { return deck(1).keyLock.load() == 1; }));
  // K acts only on the active deck 1; deck 0 gets no pending key lock.
  EXPECT_EQ(deck(0).pendingKeyLock.load(), 0);
  // The other layout's letter on K's place toggles the key lock back off.
  pressKey(0x041B, Qt::NoModifier, kKPlace);
  ASSERT_TRUE(pumpUntil([&] { return deck(1).keyLock.load() == 0; }));
  QCoreApplication::instance()->removeEventFilter(&keyboard);

  // R starts the set's recording and stops it.
  SetRecorder& recorder = app_->audioEngine->recorder();
  // Called directly, so this works without the interceptor; lastFailure is printed if recording
  // did not start.
  EXPECT_TRUE(app_->onKeyDown('R'));
  EXPECT_TRUE(recorder.recording()) << recorder.lastFailure();
  EXPECT_TRUE(app_->onKeyDown('R'));
  EXPECT_FALSE(recorder.recording());
  // After the second R stops the recording, its file must exist on disk.
  EXPECT_TRUE(fs::exists(recorder.file()));

  // F7 asks for the learn window; with nobody to open it, the key is taken all the same.
  int learnWindows = 0;
  app_->openControllerLearn = [&] { ++learnWindows; };
  // 118 is F7: it calls openControllerLearn when set, and is still consumed when the callback is
  // null.
  EXPECT_TRUE(app_->onKeyDown(118));
  EXPECT_EQ(learnWindows, 1);
  app_->openControllerLearn = nullptr;
  EXPECT_TRUE(app_->onKeyDown(118));
}

TEST_F(ControlSurfaceTest, AControllerBrowsesTheShownListAndLoadsItsEntry) {
  app_->switchView(2);
  fillPlaylist({"beat_120bpm.mp3", "beat_126bpm.mp3", "beat_short_a.mp3"});
  BrowserListView* list = browser_->playlistView;
  list->setCurrentIndex(list->model()->index(0, 0));
  MixerCommands& commands = app_->commands();
  struct Step {
    int lines;
    int row;
  };
  // Browse moves the current row by the given number of lines, clamped to the rows 0 to 2: from 0,
  // +1 gives 1, +10 gives 2, -1 gives 1, -5 gives 0 and +1 gives 1.
  for (const Step& step : {Step{1, 1}, Step{10, 2}, Step{-1, 1}, Step{-5, 0}, Step{1, 1}}) {
    commands.perform(MixerAction::Browse, -1, static_cast<float>(step.lines));
    EXPECT_EQ(list->currentIndex().row(), step.row) << step.lines;
  }
  // Load puts the current row, beat_126 at row 1, on deck 1, removes it from the playlist and
  // keeps view 2.
  commands.perform(MixerAction::Load, 1, 1);
  ASSERT_TRUE(pumpUntil([&] { return deck(1).position.load() >= 0 && !deck(1).loadPending(); }));
  EXPECT_EQ(app_->deckEntries[1]->title, "beat_126bpm.mp3");
  EXPECT_EQ(playlistTitles(), (std::vector<std::string>{"beat_120bpm.mp3", "beat_short_a.mp3"}));
  EXPECT_EQ(app_->view, 2);

  // Onto the deck that plays aloud only after the question; Cancel keeps both.
  play(1);
  // Row 1 is now beat_short_a; with deck 1 playing aloud, the queued Cancel keeps deck 1's track
  // and both playlist rows.
  list->setCurrentIndex(list->model()->index(1, 0));
  dialogs_.answers.push_back(QMessageBox::Cancel);
  commands.perform(MixerAction::Load, 1, 1);
  ASSERT_EQ(dialogs_.asked.size(), 1u);
  EXPECT_EQ(dialogs_.asked[0].text.toStdString(), "Warning ! A music is still beeing played on this desk !");
  EXPECT_EQ(app_->deckEntries[1]->title, "beat_126bpm.mp3");
  EXPECT_EQ(playlistTitles().size(), 2u);
}

}  // namespace
}  // namespace mixotron
