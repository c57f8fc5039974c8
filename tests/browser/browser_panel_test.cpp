// The browser panel in a started mixer on a headless screen, driven through Qt.
#include "common/settings.h"
#include "mixer/app/main_window.h"
#include "mixer/app/mixer_app.h"
#include "mixer/app/window_messages.h"
#include "mixer/browser/browser.h"
#include "mixer/browser/browser_list_view.h"
#include "mixer/browser/folder_tree_item.h"
#include "mixer/deck/deck.h"
#include "mixer/screen/display.h"
#include "mixer/screen/skin_cursor.h"
#include "mixer/screen/skin_resources.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/shell/recording_mixer.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace mixotron {
namespace {

namespace fs = std::filesystem;
using testing::hexValue;
using testing::pumpUntil;
using testing::ScriptedDialogs;

// The skin gives rectangles by their edges, while Qt wants left, top, width and height, so
// geometries are converted before being compared.
QRect toQRect(const PixelRect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

// Each test starts its own MixerApp and MainWindow inside an isolated temporary directory, so
// settings and music folders written there belong to that test alone.
class BrowserPanelTest : public testing::IsolatedTest {
 protected:
  void TearDown() override {
    // onWindowDestroyed runs the shutdown path that saves settings. It is skipped when the app has
    // already asked to quit, or when a test has destroyed the app itself.
    if (app_ && !app_->quitRequested) app_->onWindowDestroyed();
    // The window is built on *app_, so it goes first.
    window_.reset();
    app_.reset();
    IsolatedTest::TearDown();
  }

  // A windowed mixer (the desktop keeps its mode) with extra setting lines.
  void start(const std::string& extraSettings = "") {
    // The settings file is written before MixerApp exists, so onCreate reads these lines. Extra
    // lines follow the windowed base settings.
    testing::writeMixerSettings(tempDir() / "config",
                                std::string(testing::kWindowedSettings) + extraSettings);
    app_ = std::make_unique<MixerApp>(fatal_, dialogs_);
    window_ = std::make_unique<MainWindow>(*app_);
    // onCreate returns 0 on success; otherwise fatal_ holds the reason, which is printed with the
    // failure.
    ASSERT_EQ(app_->onCreate(window_.get()), 0) << fatal_;
    // browser_ only borrows the app's browser and is refreshed on every start.
    browser_ = app_->browser.get();
  }

  // Starts with the tree's root at `folder` (below the home folder).
  void startIn(const fs::path& folder, const std::string& extraSettings = "") {
    // listOf turns the folder into an ItemIdList in a namespace rooted at the temporary directory.
    // Its hex form becomes the "Initial folder" setting read at start-up.
    const std::optional<ItemIdList> root = ShellNamespace(tempDir().string()).listOf(folder.string());
    ASSERT_TRUE(root);
    start("\"Initial folder\"=" + hexValue(*root) + "\n" + extraSettings);
  }

  // The folder of the file list tests: two tracks, a link to a third elsewhere,
  // two playlist files and a text file.
  fs::path makeMusicFolder() {
    const fs::path music = tempDir() / "music";
    const fs::path elsewhere = tempDir() / "elsewhere";
    // sub is the folder's only subfolder, and it holds no files.
    fs::create_directories(music / "sub");
    fs::create_directories(elsewhere);
    fs::copy_file(testing::fixturePath("tone_stereo_44k.mp3"), music / "Artist - Title.mp3");
    // The upper-case extension still lists as a track, titled "Other".
    fs::copy_file(testing::fixturePath("silence.mp3"), music / "Other.MP3");
    fs::copy_file(testing::fixturePath("beat_120bpm.mp3"), elsewhere / "Beat.mp3");
    // The link is listed under its own name, but its entry's path is the target's, as a later test
    // checks.
    fs::create_symlink(elsewhere / "Beat.mp3", music / "Song.mp3");
    writeBytes(music / "list.m3u", (elsewhere / "Beat.mp3").string() + "\n");
    writeBytes(music / "list.pls", "[playlist]\nFile1=" + (elsewhere / "Beat.mp3").string() + "\n");
    // The text file is not listed, so the root lists 5 entries: three tracks and two playlists.
    writeBytes(music / "notes.txt", "not music\n");
    return music;
  }

  std::vector<std::string> fileListTitles() const {
    std::vector<std::string> titles;
    for (size_t i = 0; i < browser_->fileList.size(); ++i) titles.push_back(browser_->fileList.entry(i).title);
    return titles;
  }

  std::vector<int> sectionSizes(BrowserListView* list) const {
    std::vector<int> sizes;
    for (int i = 0; i < list->header()->count(); ++i) sizes.push_back(list->header()->sectionSize(i));
    return sizes;
  }

  // Presses the left button on a row of `list` and moves far enough to drag.
  void dragRow(BrowserListView* list, int row) {
    // A row that is not laid out has an invalid rectangle; the assert stops before a press lands
    // at a meaningless point.
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    ASSERT_TRUE(rect.isValid());
    const QPoint from = rect.center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    // The first move makes the list ready to drag, the next one far enough starts it.
    for (int step = 1; step <= 2; ++step) {
      // Each step goes startDragDistance + 10 further down, so the second move is more than twice
      // the drag distance from the press.
      const QPoint to = from + QPoint(0, step * (QApplication::startDragDistance() + 10));
      QMouseEvent move(QEvent::MouseMove, to, list->viewport()->mapToGlobal(to), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
      // sendEvent delivers at once, so a drag has begun when dragRow returns and its state can be
      // checked straight away.
      QApplication::sendEvent(list->viewport(), &move);
    }
  }

  void releaseOn(BrowserListView* list, QPoint at) {
    // The button argument names the button that went up, and the buttons argument is empty because
    // none is held after it.
    QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &release);
  }

  Settings savedSettings() const {
    Settings saved;
    std::string fatal;
    // This reads what shutdown wrote into the isolated config. A load error is not checked, and
    // the result is returned as loaded.
    saved.load(fatal);
    return saved;
  }

  // The app fills fatal_ when start-up fails. dialogs_ answers file dialogs from its queued
  // fileNames and records each request in fileRequests.
  std::string fatal_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<MixerApp> app_;
  std::unique_ptr<MainWindow> window_;
  Browser* browser_ = nullptr;
};

TEST_F(BrowserPanelTest, StartsInViewOneWithControlsInPlaceAndAutoMixOff) {
  start();
  // The app opens on the file view, where the playlist view is hidden even though it shares the
  // browser.
  EXPECT_EQ(browser_->view, VIEW_FILES);
  EXPECT_TRUE(browser_->rebar->isVisible());
  EXPECT_TRUE(browser_->fromDesktopButton->isVisible());
  EXPECT_TRUE(browser_->fromFolderButton->isVisible());
  EXPECT_FALSE(browser_->playlistView->isVisibleTo(window_.get()));
  // Default column widths of the file list in view 1.
  EXPECT_EQ(sectionSizes(browser_->fileListView), (std::vector<int>{241, 191, 46}));
  EXPECT_FALSE(browser_->autoMixBox->isChecked());
  EXPECT_TRUE(browser_->autoBpmBox->isChecked());
  EXPECT_TRUE(browser_->shortMixButton->isChecked());
  EXPECT_FALSE(browser_->longMixButton->isChecked());
  EXPECT_FALSE(Browser::autoMix.load());
  EXPECT_TRUE(Browser::autoBpm.load());
  EXPECT_EQ(browser_->matchCount->text(), QStringLiteral("No CD listed"));
  // Every control must sit at its skin rectangle and be a direct child of the main window, not of
  // a layout container.
  const std::pair<QWidget*, PixelRect> places[] = {
      {browser_->rebar, kRebarRect},
      {browser_->fromDesktopButton, kFromDesktopRect},
      {browser_->fromFolderButton, kFromFolderRect},
      {browser_->autoMixBox, kAutoMixRect},
      {browser_->autoBpmBox, kAutoBpmRect},
      {browser_->mixNowButton, kMixNowRect},
      {browser_->longMixButton, kLongMixRect},
      {browser_->shortMixButton, kShortMixRect},
      {browser_->randomizeButton, kRandomizeRect},
      {browser_->removePlayedButton, kRemovePlayedRect},
      {browser_->savePlaylistButton, kSavePlaylistRect},
      {browser_->loadPlaylistButton, kLoadPlaylistRect},
      {browser_->historyView, kHistoryRect},
      {browser_->searchButton, kSearchRect},
      {browser_->searchEdit, kSearchEditRect},
      {browser_->matchCount, kMatchCountRect},
      {browser_->resultsView, kResultsRect},
      {browser_->helpPicture, kHelpPictureRect},
  };
  for (const auto& [control, rect] : places) {
    EXPECT_EQ(control->geometry(), toQRect(rect)) << control->metaObject()->className();
    EXPECT_EQ(control->parentWidget(), window_.get());
  }
  EXPECT_EQ(browser_->helpPicture->pixmap().size(), QSize(719, 225));
  // The folder tree starts with the grey base that the "Cool Color" test expects when that setting
  // is absent.
  EXPECT_EQ(browser_->folderTree->palette().color(QPalette::Base), QColor(192, 192, 192));
}

TEST_F(BrowserPanelTest, EachViewShowsItsOwnControlsOnly) {
  start();
  // Views mapped to the browser controls they show. The mixer view shows none of them.
  std::map<int, std::vector<QWidget*>> shown = {
      {VIEW_MIXER, {}},
      {VIEW_FILES, {browser_->rebar, browser_->folderTree, browser_->fileListView,
                    browser_->fromDesktopButton, browser_->fromFolderButton}},
      {VIEW_PLAYLIST, {browser_->rebar, browser_->folderTree, browser_->fileListView,
                       browser_->playlistView, browser_->fromDesktopButton,
                       browser_->fromFolderButton, browser_->autoMixBox, browser_->autoBpmBox,
                       browser_->mixNowButton, browser_->longMixButton, browser_->shortMixButton,
                       browser_->randomizeButton, browser_->removePlayedButton,
                       browser_->savePlaylistButton, browser_->loadPlaylistButton}},
      {VIEW_HISTORY, {browser_->historyView}},
      {VIEW_DATABASE, {browser_->searchButton, browser_->searchEdit, browser_->matchCount,
                       browser_->resultsView}},
      {VIEW_HELP, {browser_->helpPicture}},
  };
  // A control shown in several views appears more than once in all, which only repeats the same
  // check.
  std::vector<QWidget*> all;
  for (const auto& [v, controls] : shown) all.insert(all.end(), controls.begin(), controls.end());
  // isVisible is true only when every ancestor is shown, so the window must be shown first.
  window_->show();
  // The order leaves and re-enters views from different neighbours, so both hiding and showing are
  // checked.
  for (int v : {2, 3, 4, 5, 0, 1, 4, 2}) {
    app_->switchView(v);
    for (QWidget* control : all) {
      // shown[v] uses operator[], so a view number not in the map gets an empty list and every
      // control must then be hidden.
      const bool expected =
          std::find(shown[v].begin(), shown[v].end(), control) != shown[v].end();
      EXPECT_EQ(control->isVisible(), expected)
          << "view " << v << " " << control->metaObject()->className();
    }
  }
}

TEST_F(BrowserPanelTest, LeavingTheBeatDisplayPausesItAndReturningRunsItOnlyWhileActive) {
  start();
  app_->appActive = true;
  // The beat display runs in view 0 only while the app is active.
  app_->switchView(0);
  EXPECT_EQ(app_->display->state.load(), DISPLAY_RUNNING);
  app_->switchView(3);
  EXPECT_EQ(app_->display->state.load(), DISPLAY_IDLE);
  // Once the app is inactive, returning to view 0 leaves the display idle instead of restarting
  // it.
  app_->appActive = false;
  app_->switchView(0);
  EXPECT_EQ(app_->display->state.load(), DISPLAY_IDLE);
}

TEST_F(BrowserPanelTest, ColumnAndBandWidthsAreKeptPerViewAndSavedAtShutdown) {
  start();
  QHeaderView* header = browser_->fileListView->header();
  header->resizeSection(0, 100);
  header->resizeSection(1, 110);
  header->resizeSection(2, 50);
  // View 2 keeps its own file-list widths. The sizes set in view 1 do not carry over, and the
  // third column is 0 there.
  app_->switchView(2);
  EXPECT_EQ(sectionSizes(browser_->fileListView), (std::vector<int>{150, 49, 0}));
  header->resizeSection(0, 60);
  header->resizeSection(1, 70);
  header->resizeSection(2, 20);
  // The DJ drags the tree's band almost shut.
  browser_->rebar->setSizes({0, 300, 400});
  emit browser_->rebar->splitterMoved(0, 1);
  app_->switchView(1);
  // Switching back restores view 1's widths, then view 2's, so each view stores its widths when it
  // is left.
  EXPECT_EQ(sectionSizes(browser_->fileListView), (std::vector<int>{100, 110, 50}));
  app_->switchView(2);
  EXPECT_EQ(sectionSizes(browser_->fileListView), (std::vector<int>{60, 70, 20}));
  // The band dragged to 0 is stored for view 2 as 8.
  EXPECT_EQ(app_->settings.bandWidths[2], 8);
  browser_->historyView->header()->resizeSection(0, 333);
  browser_->resultsView->header()->resizeSection(3, 444);

  // Shutdown writes widths for the current view too, including the history and results lists
  // resized without a view switch.
  app_->onWindowDestroyed();
  const Settings saved = savedSettings();
  // Saved column indices as shown here: file list of view 1 at 0 to 2, of view 2 at 3 to 5,
  // history column 0 at 9, and results column 3 at 15.
  EXPECT_EQ(saved.columnWidths[0], 100);
  EXPECT_EQ(saved.columnWidths[3], 60);
  EXPECT_EQ(saved.columnWidths[4], 70);
  EXPECT_EQ(saved.columnWidths[5], 20);
  EXPECT_EQ(saved.columnWidths[9], 333);
  EXPECT_EQ(saved.columnWidths[15], 444);
  EXPECT_EQ(saved.bandWidths[0], 204);
  EXPECT_EQ(saved.bandWidths[1], 491);
  EXPECT_EQ(saved.bandWidths[2], 8);
}

TEST_F(BrowserPanelTest, TheRootFolderListsItsTracksAndPlaylistsFromTheCache) {
  const fs::path music = makeMusicFolder();
  startIn(music);
  // One top-level item: the saved root, expanded, with its single subfolder listed and itself
  // selected.
  ASSERT_EQ(browser_->folderTree->topLevelItemCount(), 1);
  QTreeWidgetItem* root = browser_->folderTree->topLevelItem(0);
  EXPECT_EQ(root->text(0), QStringLiteral("music"));
  EXPECT_TRUE(root->isExpanded());
  ASSERT_EQ(root->childCount(), 1);
  EXPECT_EQ(root->child(0)->text(0), QStringLiteral("sub"));
  EXPECT_EQ(browser_->folderTree->currentItem(), root);
  ASSERT_EQ(browser_->fileList.size(), 5u);
  // Unknown tracks first (all three here), the playlist files last.
  EXPECT_EQ(browser_->fileList.entry(3).status, TRACK_PLAYLIST);
  EXPECT_EQ(browser_->fileList.entry(4).status, TRACK_PLAYLIST);
  // The header sorts: Title A to Z, then Z to A.
  emit browser_->fileListView->header()->sectionClicked(0);
  EXPECT_EQ(fileListTitles(),
            (std::vector<std::string>{"list.m3u", "list.pls", "Other", "Song", "Title"}));
  emit browser_->fileListView->header()->sectionClicked(0);
  EXPECT_EQ(fileListTitles(),
            (std::vector<std::string>{"Title", "Song", "Other", "list.pls", "list.m3u"}));
  // The link is listed under its own name with its target's path.
  for (size_t i = 0; i < browser_->fileList.size(); ++i) {
    if (browser_->fileList.entry(i).title == "Song") {
      EXPECT_EQ(browser_->fileList.entry(i).path, (tempDir() / "elsewhere" / "Beat.mp3").string());
    }
  }
  // Its cells, as the list shows them.
  const QAbstractItemModel* model = browser_->fileListView->model();
  // Column 2 holds the tempo; column 1 holds the artist taken from the file name "Artist - Title".
  EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Bpm"));
  EXPECT_EQ(model->data(model->index(0, 1)).toString(), QStringLiteral("Artist"));
}

// The list shows the file names at once; the tags follow from their own thread,
// and the list takes the order the DJ chose again with the tagged titles.
TEST_F(BrowserPanelTest, TagsFollowTheFileNamesAndTheListIsSortedAgain) {
  const fs::path music = tempDir() / "music";
  fs::create_directories(music);
  fs::copy_file(testing::fixturePath("tone_stereo_44k.mp3"), music / "Artist - Title.mp3");
  fs::copy_file(testing::fixturePath("with_id3.mp3"), music / "Named - Zzz.mp3");
  startIn(music);
  emit browser_->fileListView->header()->sectionClicked(0);  // Title A to Z
  // readingFileTags stays true while the tag thread runs; the wait is capped at 30 seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !browser_->readingFileTags(); }, 30000));
  // By file name the tagged track would be "Zzz" after "Title". Its tag title "Fixture Title" now
  // sorts first, so the list was sorted again under the ascending order chosen before.
  EXPECT_EQ(fileListTitles(), (std::vector<std::string>{"Fixture Title", "Title"}));
  const QAbstractItemModel* model = browser_->fileListView->model();
  EXPECT_EQ(model->data(model->index(0, 0)).toString(), QStringLiteral("Fixture Title"));
  EXPECT_EQ(model->data(model->index(0, 1)).toString(), QStringLiteral("Fixture Artist"));
  EXPECT_EQ(model->data(model->index(1, 1)).toString(), QStringLiteral("Artist"));
}

TEST_F(BrowserPanelTest, ButtonsMoveTheRootAndTheRootIsSavedAtShutdown) {
  const fs::path music = makeMusicFolder();
  startIn(music);
  QTreeWidgetItem* root = browser_->folderTree->topLevelItem(0);
  // The root selected: nothing to do.
  browser_->fromFolderButton->click();
  EXPECT_EQ(browser_->folderTree->topLevelItem(0)->text(0), QStringLiteral("music"));
  browser_->folderTree->setCurrentItem(root->child(0));
  // sub has no files, so selecting it empties the file list.
  EXPECT_EQ(browser_->fileList.size(), 0u);
  // With sub selected, the button makes it the tree's only root.
  browser_->fromFolderButton->click();
  ASSERT_EQ(browser_->folderTree->topLevelItemCount(), 1);
  EXPECT_EQ(browser_->folderTree->topLevelItem(0)->text(0), QStringLiteral("sub"));
  app_->onWindowDestroyed();
  const Settings saved = savedSettings();
  ASSERT_TRUE(saved.initialFolder);
  // The saved root is an ItemIdList that resolves back to music/sub.
  EXPECT_EQ(ShellNamespace(tempDir().string()).pathOf(*saved.initialFolder), (music / "sub").string());
}

TEST_F(BrowserPanelTest, TheTreeFromTheDesktopIsRememberedLikeAnyFolder) {
  const fs::path music = makeMusicFolder();
  startIn(music);
  browser_->fromDesktopButton->click();
  ASSERT_EQ(browser_->folderTree->topLevelItemCount(), 1);
  // The desktop button replaces the root with "Desktop".
  EXPECT_EQ(browser_->folderTree->topLevelItem(0)->text(0), QStringLiteral("Desktop"));
  app_->onWindowDestroyed();
  ASSERT_TRUE(savedSettings().initialFolder);
  // The desktop's id list is saved like any folder's.
  EXPECT_EQ(*savedSettings().initialFolder, ShellNamespace::desktop());

  // A second start in the same test, with the window freed before the app it uses, must open the
  // tree on the saved desktop root.
  window_.reset();
  app_.reset();
  app_ = std::make_unique<MixerApp>(fatal_, dialogs_);
  window_ = std::make_unique<MainWindow>(*app_);
  ASSERT_EQ(app_->onCreate(window_.get()), 0) << fatal_;
  browser_ = app_->browser.get();
  ASSERT_EQ(browser_->folderTree->topLevelItemCount(), 1);
  EXPECT_EQ(browser_->folderTree->topLevelItem(0)->text(0), QStringLiteral("Desktop"));
}

// Collapsing a folder drops its subfolders: a selection anywhere below goes to the
// collapsed folder, and the file list shows that folder's files.
TEST_F(BrowserPanelTest, CollapsingAboveTheSelectionSelectsTheCollapsedFolder) {
  const fs::path music = makeMusicFolder();
  fs::create_directories(music / "sub" / "deeper");
  // A one-byte file named like a track is listed as "Track", taken from the file name.
  writeBytes(music / "sub" / "deeper" / "Deep - Track.mp3", "d");
  struct Case {
    const char* collapsed;  // "root" or "sub"
    size_t files;           // what the collapsed folder lists
  };
  for (const Case& c : {Case{"root", 5}, Case{"sub", 0}}) {
    SCOPED_TRACE(c.collapsed);
    // Each case starts a fresh app so the tree and its selection begin the same way.
    startIn(music);
    QTreeWidgetItem* root = browser_->folderTree->topLevelItem(0);
    QTreeWidgetItem* sub = root->child(0);
    sub->setExpanded(true);
    ASSERT_EQ(sub->childCount(), 1);
    browser_->folderTree->setCurrentItem(sub->child(0));
    ASSERT_EQ(fileListTitles(), std::vector<std::string>{"Track"});

    // Collapsing the root drops both sub and deeper, and collapsing sub drops deeper. Either way
    // the selected folder vanishes.
    QTreeWidgetItem* collapsed = std::string(c.collapsed) == "root" ? root : sub;
    collapsed->setExpanded(false);
    EXPECT_EQ(browser_->folderTree->currentItem(), collapsed);
    EXPECT_EQ(browser_->folderTree->selectedItems(), QList<QTreeWidgetItem*>{collapsed});
    // The root lists its 5 entries, and sub lists nothing.
    EXPECT_EQ(browser_->fileList.size(), c.files);
    // The app is shut down and destroyed between cases, so TearDown later finds app_ empty.
    app_->onWindowDestroyed();
    window_.reset();
    app_.reset();
  }
}

TEST_F(BrowserPanelTest, AFolderThatGainsSubfoldersBecomesExpandableWhenSelectedAgain) {
  const fs::path music = makeMusicFolder();
  startIn(music);
  QTreeWidgetItem* root = browser_->folderTree->topLevelItem(0);
  QTreeWidgetItem* sub = root->child(0);
  // sub had no subfolders when it was listed, so it shows no expand button.
  EXPECT_EQ(sub->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
  browser_->folderTree->setCurrentItem(sub);
  // The new folder is not seen until sub is selected again.
  fs::create_directories(music / "sub" / "new");
  // Still as listed until the DJ comes back to it.
  EXPECT_EQ(sub->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
  // Selecting root and then sub makes the browser read sub afresh, and it now shows a button.
  browser_->folderTree->setCurrentItem(root);
  browser_->folderTree->setCurrentItem(sub);
  EXPECT_EQ(sub->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  sub->setExpanded(true);
  ASSERT_EQ(sub->childCount(), 1);
  EXPECT_EQ(sub->child(0)->text(0), QStringLiteral("new"));

  // And one that lost them, unexpanded, loses its button.
  sub->setExpanded(false);
  // The folder is removed while sub is collapsed, and sub is then selected again in the same way.
  fs::remove(music / "sub" / "new");
  browser_->folderTree->setCurrentItem(root);
  browser_->folderTree->setCurrentItem(sub);
  EXPECT_EQ(sub->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
}

TEST_F(BrowserPanelTest, ASavedRootThatIsGoneOpensTheTreeOnTheDesktop) {
  const fs::path gone = tempDir() / "gone";
  fs::create_directories(gone);
  const std::optional<ItemIdList> root = ShellNamespace(tempDir().string()).listOf(gone.string());
  // The id is taken while the folder exists and the folder is removed afterwards, so the setting
  // names a valid path that is no longer there.
  fs::remove(gone);
  start("\"Initial folder\"=" + hexValue(*root) + "\n");
  ASSERT_EQ(browser_->folderTree->topLevelItemCount(), 1);
  QTreeWidgetItem* desktop = browser_->folderTree->topLevelItem(0);
  EXPECT_EQ(desktop->text(0), QStringLiteral("Desktop"));
  QStringList children;
  for (int i = 0; i < desktop->childCount(); ++i) children << desktop->child(i)->text(0);
  // The desktop root lists the home folder and the file system among its children.
  EXPECT_TRUE(children.contains(QStringLiteral("Home")));
  EXPECT_TRUE(children.contains(QStringLiteral("File System")));
  // Collapsing drops the subfolders; expanding lists them again.
  desktop->setExpanded(false);
  EXPECT_EQ(desktop->childCount(), 0);
  desktop->setExpanded(true);
  EXPECT_EQ(desktop->childCount(), children.size());
}

// The rows selected in a list, by the text of their first column.
QStringList selectedTitles(BrowserListView* list) {
  QStringList titles;
  for (const QModelIndex& row : list->selectionModel()->selectedRows()) {
    titles << row.data().toString();
  }
  // Sorted so that comparisons do not depend on the row order after a sort or shuffle.
  titles.sort();
  return titles;
}

void selectRows(BrowserListView* list, const QStringList& titles) {
  QAbstractItemModel* model = list->model();
  for (int row = 0; row < model->rowCount(); ++row) {
    if (!titles.contains(model->index(row, 0).data().toString())) continue;
    // Select adds to the selection instead of replacing it, and Rows takes the whole row.
    list->selectionModel()->select(model->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current index without touching the selection, so it ends on the last
    // matching row in model order.
    list->selectionModel()->setCurrentIndex(model->index(row, 0), QItemSelectionModel::NoUpdate);
  }
}

TEST_F(BrowserPanelTest, SortingAndShufflingKeepTheSelectedEntries) {
  const fs::path music = makeMusicFolder();
  // The database lines are name=path, giving the results titles Alpha, Charlie and Bravo.
  writeBytes(tempDir() / "mp3DataBase.txt", "B=/x/Alpha.mp3\nA=/x/Charlie.mp3\nC=/x/Bravo.mp3\n");
  startIn(music);
  window_->show();

  const QStringList files = {"Other", "Title"};
  selectRows(browser_->fileListView, files);
  // Column 0 is clicked twice to sort both ways, then the tempo and artist columns.
  for (int column : {0, 0, 2, 1}) {
    emit browser_->fileListView->header()->sectionClicked(column);
    EXPECT_EQ(selectedTitles(browser_->fileListView), files) << "column " << column;
  }
  // The current row follows its entry through every sort.
  EXPECT_EQ(browser_->fileListView->currentIndex().data().toString(), QStringLiteral("Title"));

  app_->switchView(4);
  const QStringList results = {"Alpha", "Charlie"};
  selectRows(browser_->resultsView, results);
  for (int column : {0, 0, 2}) {
    emit browser_->resultsView->header()->sectionClicked(column);
    EXPECT_EQ(selectedTitles(browser_->resultsView), results) << "column " << column;
  }

  app_->switchView(2);
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
    auto entry = std::make_unique<TrackEntry>();
    entry->path = std::string("/m/") + name + ".mp3";
    entry->title = name;
    // Inserting at -1 appends, so the playlist reads a to f.
    browser_->insertPlaylistEntry(-1, std::move(entry));
  }
  const QStringList queued = {"b", "e"};
  selectRows(browser_->playlistView, queued);
  // The shuffle reorders entries while keeping "b" and "e" selected.
  browser_->randomizeButton->click();
  EXPECT_EQ(selectedTitles(browser_->playlistView), queued);
  // The entry that holds the keyboard's place moved with the others.
  EXPECT_EQ(browser_->playlistView->currentIndex().data().toString(), QStringLiteral("e"));
}

// "Cool Color" paints the rows grey: their text must be dark whatever the desktop's
// theme, and the lists stay as the theme draws them when it is off.
TEST_F(BrowserPanelTest, CoolColorListsAreReadableUnderADarkTheme) {
  // The desktop palette is kept so it can be restored at the end, since setPalette changes it for
  // the whole application.
  const QPalette desktop = QApplication::palette();
  QPalette dark = desktop;
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::AlternateBase, QColor(30, 30, 30));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  dark.setColor(QPalette::Highlight, QColor(40, 80, 160));
  dark.setColor(QPalette::HighlightedText, QColor(250, 250, 250));
  QApplication::setPalette(dark);
  struct Case {
    const char* setting;
    QColor base, text;
  };
  // With no setting the lists use grey 192 with black text. "Cool Color" set to 0 leaves the
  // theme's dark base and light text.
  for (const Case& c : {Case{"", QColor(192, 192, 192), Qt::black},
                        Case{"\"Cool Color\"=dword:00000000\n", QColor(30, 30, 30),
                             QColor(230, 230, 230)}}) {
    SCOPED_TRACE(c.setting);
    start(c.setting);
    for (QAbstractItemView* list : {static_cast<QAbstractItemView*>(browser_->folderTree),
                                    static_cast<QAbstractItemView*>(browser_->fileListView),
                                    static_cast<QAbstractItemView*>(browser_->playlistView),
                                    static_cast<QAbstractItemView*>(browser_->historyView),
                                    static_cast<QAbstractItemView*>(browser_->resultsView)}) {
      const QPalette palette = list->palette();
      // Both active and inactive groups are checked, so the colours hold when the window loses
      // focus.
      for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        EXPECT_EQ(palette.color(group, QPalette::Base), c.base);
        EXPECT_EQ(palette.color(group, QPalette::AlternateBase), c.base);
        EXPECT_EQ(palette.color(group, QPalette::Text), c.text);
        EXPECT_EQ(palette.color(group, QPalette::WindowText), c.text);
      }
      // Selected rows stand out, whichever palette they have.
      const int lightness = palette.color(QPalette::Highlight).lightness();
      // Highlight and highlighted text must differ in lightness by more than 100 on the 0 to 255
      // scale.
      EXPECT_GT(std::abs(palette.color(QPalette::HighlightedText).lightness() - lightness), 100);
    }
    app_->onWindowDestroyed();
    window_.reset();
    app_.reset();
  }
  QApplication::setPalette(desktop);
}

TEST_F(BrowserPanelTest, ADragFromTheFileListCarriesCopiesUntilTheButtonComesUp) {
  const fs::path music = makeMusicFolder();
  startIn(music);
  window_->show();
  // After the ascending sort, row 2 is "Other".
  emit browser_->fileListView->header()->sectionClicked(0);  // list.m3u, list.pls, Other, ...
  dragRow(browser_->fileListView, 2);
  // Dragging from the file list carries one copy, while the list keeps all 5 entries.
  ASSERT_EQ(browser_->dragCount, 1);
  ASSERT_EQ(browser_->dragEntries.size(), 1u);
  EXPECT_EQ(browser_->dragEntries[0]->title, "Other");
  EXPECT_EQ(browser_->fileList.size(), 5u);  // the file list keeps its entries
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  // One entry shows the single-drop cursor. cursorBeforeDrag keeps the cursor to put back.
  EXPECT_EQ(QGuiApplication::overrideCursor()->pixmap().toImage(),
            app_->cursorDropOne->pixmap().toImage());
  ASSERT_TRUE(app_->cursorBeforeDrag);
  // A release anywhere on the list ends the drag, clears the carried entries and removes the
  // override cursor.
  releaseOn(browser_->fileListView, QPoint(5, 5));
  EXPECT_EQ(browser_->dragCount, 0);
  EXPECT_TRUE(browser_->dragEntries.empty());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(BrowserPanelTest, ADragOutOfThePlaylistTakesTheEntriesOutAtOnce) {
  start();
  window_->show();
  app_->switchView(2);
  for (const char* name : {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}) {
    auto entry = std::make_unique<TrackEntry>();
    entry->path = name;
    entry->title = name;
    browser_->insertPlaylistEntry(-1, std::move(entry));
  }
  ASSERT_EQ(browser_->playlistView->model()->rowCount(), 3);
  // Rows 0 and 2 are selected, with b between them left out.
  for (int row : {0, 2}) {
    browser_->playlistView->selectionModel()->select(
        browser_->playlistView->model()->index(row, 0),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  dragRow(browser_->playlistView, 0);
  // A playlist drag takes the selected entries out at once, in list order, leaving only b.
  ASSERT_EQ(browser_->dragCount, 2);
  EXPECT_EQ(browser_->dragEntries[0]->path, "/m/a.mp3");
  EXPECT_EQ(browser_->dragEntries[1]->path, "/m/c.mp3");
  ASSERT_EQ(browser_->playlist.size(), 1u);
  EXPECT_EQ(browser_->playlist.entry(0).path, "/m/b.mp3");
  // More than one entry shows the many-drop cursor.
  EXPECT_EQ(QGuiApplication::overrideCursor()->pixmap().toImage(),
            app_->cursorDropMany->pixmap().toImage());
  // No release is sent, so the drag is ended directly to leave no override cursor behind.
  browser_->endDrag();
}

TEST_F(BrowserPanelTest, TheDatabaseIsListedAtStartAndSearchedFromTheEdit) {
  writeBytes(tempDir() / "mp3DataBase.txt",
             "Rock 1=/media/d/Pop/Artist - Title.mp3\r\nJazz=/media/e/Other.mp3\r\n");
  start();
  window_->show();
  QAbstractItemModel* results = browser_->resultsView->model();
  ASSERT_EQ(results->rowCount(), 2);
  EXPECT_EQ(results->data(results->index(0, 0)).toString(), QStringLiteral("Other"));
  EXPECT_EQ(results->data(results->index(0, 2)).toString(), QStringLiteral("Jazz"));
  EXPECT_EQ(results->data(results->index(1, 1)).toString(), QStringLiteral("Artist"));
  EXPECT_EQ(results->data(results->index(1, 3)).toString(), QStringLiteral("/media/d/Pop"));
  // Before any search, every database entry counts as a match.
  EXPECT_EQ(browser_->matchCount->text(), QStringLiteral("2 matches"));

  app_->switchView(4);
  // The window must be active for the search edit to take focus.
  QApplication::setActiveWindow(window_.get());
  ASSERT_TRUE(pumpUntil([&] { return browser_->searchEdit->hasFocus(); }));
  // Entering view 4 focuses the edit and sets searchTyping.
  EXPECT_TRUE(app_->searchTyping);
  QTest::keyClicks(browser_->searchEdit, QStringLiteral("pop"));
  QTest::keyClick(browser_->searchEdit, Qt::Key_Return);
  // The search text is kept in upper case. It matches "Title" through "Pop" in its folder path;
  // neither its file name nor its genre contains "pop".
  EXPECT_EQ(browser_->searchText, "POP");
  ASSERT_EQ(results->rowCount(), 1);
  EXPECT_EQ(results->data(results->index(0, 0)).toString(), QStringLiteral("Title"));
  EXPECT_EQ(browser_->matchCount->text(), QStringLiteral("1 matches"));
  // Return runs the search and selects the typed text, so the next keys replace it and the button
  // searches for "zzz" alone.
  EXPECT_EQ(browser_->searchEdit->selectedText(), QStringLiteral("pop"));
  QTest::keyClicks(browser_->searchEdit, QStringLiteral("zzz"));
  browser_->searchButton->click();
  EXPECT_EQ(results->rowCount(), 0);
  EXPECT_EQ(browser_->matchCount->text(), QStringLiteral("0 matches"));

  app_->switchView(1);
  // Leaving view 4 takes focus from the edit and clears searchTyping.
  ASSERT_TRUE(pumpUntil([&] { return !browser_->searchEdit->hasFocus(); }));
  EXPECT_FALSE(app_->searchTyping);
}

TEST_F(BrowserPanelTest, ResultsSortByTheClickedColumnAndDragAsPlainEntries) {
  writeBytes(tempDir() / "mp3DataBase.txt",
             "B=/x/Alpha.mp3\nA=/x/Charlie.mp3\nC=/x/Bravo.mp3\n");
  start();
  window_->show();
  app_->switchView(4);
  QAbstractItemModel* results = browser_->resultsView->model();
  auto column = [&](int c) {
    QStringList texts;
    for (int row = 0; row < results->rowCount(); ++row) texts << results->data(results->index(row, c)).toString();
    return texts;
  };
  emit browser_->resultsView->header()->sectionClicked(0);
  // The first click on the title column sorts Z to A here, the second A to Z.
  EXPECT_EQ(column(0), (QStringList{"Charlie", "Bravo", "Alpha"}));
  emit browser_->resultsView->header()->sectionClicked(0);
  EXPECT_EQ(column(0), (QStringList{"Alpha", "Bravo", "Charlie"}));
  emit browser_->resultsView->header()->sectionClicked(2);
  // Sorting by genre A to B to C puts Charlie first, so it is dragged first.
  EXPECT_EQ(column(2), (QStringList{"A", "B", "C"}));

  browser_->resultsView->selectAll();
  dragRow(browser_->resultsView, 0);
  ASSERT_EQ(browser_->dragCount, 3);
  EXPECT_EQ(browser_->dragEntries[0]->path, "/x/Charlie.mp3");
  // Results drag as plain entries, with no tempo and status 0.
  EXPECT_EQ(browser_->dragEntries[0]->bpm, 0.0f);
  EXPECT_EQ(browser_->dragEntries[0]->status, 0);
  browser_->endDrag();
}

TEST_F(BrowserPanelTest, ADoubleClickedTrackGoesOntoTheActiveDeckAndLeavesViewOne) {
  const fs::path music = makeMusicFolder();
  startIn(music);
  window_->show();
  emit browser_->fileListView->header()->sectionClicked(0);  // ..., Other, Song, Title
  // After the ascending sort, row 4 is "Title", the file "Artist - Title.mp3".
  const QModelIndex title = browser_->fileListView->model()->index(4, 0);
  browser_->fileListView->setCurrentIndex(title);
  // A double click loads the track onto deck 0, returns to view 0 and starts the 40-second history
  // timer for that deck.
  emit browser_->fileListView->doubleClicked(title);
  ASSERT_NE(app_->deckEntries[0], nullptr);
  EXPECT_EQ(app_->deckEntries[0]->path, (music / "Artist - Title.mp3").string());
  EXPECT_EQ(app_->view, 0);
  EXPECT_EQ(app_->timers.periodOf(TIMER_HISTORY_0), 40000);
  Deck* deck0 = app_->deck(0);
  // The deck's position becomes non-negative once the track has opened; the test waits for that
  // before firing the timer.
  ASSERT_TRUE(pumpUntil([&] { return deck0->position.load() >= 0; }));
  // The history timer puts the track into the history, and the file list marks it.
  app_->onTimer(TIMER_HISTORY_0);
  ASSERT_EQ(browser_->history.size(), 1u);
  EXPECT_EQ(browser_->fileList.icon(4), ICON_PLAYED);
}

TEST_F(BrowserPanelTest, PlaylistsAreSavedAndLoadedThroughTheFileDialogs) {
  start();
  app_->switchView(2);
  for (const char* name : {"/m/a.mp3", "/m/b.mp3"}) {
    auto entry = std::make_unique<TrackEntry>();
    entry->path = name;
    browser_->insertPlaylistEntry(-1, std::move(entry));
  }
  const fs::path saved = tempDir() / "set.m3u";
  // Each queued file name answers one dialog.
  dialogs_.fileNames.push_back(QString::fromStdString(saved.string()));
  browser_->savePlaylistButton->click();
  ASSERT_EQ(dialogs_.fileRequests.size(), 1u);
  EXPECT_EQ(dialogs_.fileRequests[0].title, QStringLiteral("Save a Playlist"));
  EXPECT_TRUE(dialogs_.fileRequests[0].save);
  // The saved playlist holds one path per line.
  EXPECT_EQ(readBytes(saved), "/m/a.mp3\n/m/b.mp3\n");
  ASSERT_EQ(browser_->playlist.size(), 1u);
  EXPECT_EQ(browser_->playlist.entry(0).status, TRACK_PLAYLIST);
  // After saving, the playlist holds a single entry for the saved file, titled with its name.
  EXPECT_EQ(browser_->playlist.entry(0).title, "set.m3u");

  dialogs_.fileNames.push_back(QString::fromStdString(saved.string()));
  browser_->loadPlaylistButton->click();
  EXPECT_EQ(dialogs_.fileRequests[1].title, QStringLiteral("Open a Playlist"));
  EXPECT_FALSE(dialogs_.fileRequests[1].save);
  // Loading appends the playlist file as an entry.
  ASSERT_EQ(browser_->playlist.size(), 2u);
  EXPECT_EQ(browser_->playlist.entry(1).path, saved.string());
  // A cancelled dialog changes nothing.
  browser_->loadPlaylistButton->click();
  EXPECT_EQ(browser_->playlist.size(), 2u);
}

TEST_F(BrowserPanelTest, TheMixButtonsSetTheirFlagsAndMixNowShowsARunningMix) {
  start();
  window_->show();
  app_->switchView(2);
  // The auto-BPM box starts checked, so this click clears both the shared flag and what the app
  // reports.
  browser_->autoBpmBox->click();
  EXPECT_FALSE(Browser::autoBpm.load());
  EXPECT_FALSE(app_->autoBpm());
  browser_->longMixButton->click();
  EXPECT_FALSE(browser_->shortMix);
  browser_->shortMixButton->click();
  EXPECT_TRUE(browser_->shortMix);
  browser_->autoMixBox->click();
  EXPECT_TRUE(app_->autoMix());
  app_->mixTimerActive = 1;
  // Re-entering view 2 while mixTimerActive is set shows Mix Now held down.
  app_->switchView(2);
  EXPECT_TRUE(browser_->mixNowButton->isDown());
  // Cleared again so shutdown in TearDown finds no running mix.
  app_->mixTimerActive = 0;
}

}  // namespace
}  // namespace mixotron
