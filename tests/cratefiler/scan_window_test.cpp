#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

#include <filesystem>
#include <optional>

#include "cratefiler/cd_scan_form.h"
#include "tests/cratefiler/window_test_support.h"
#include "tests/support/file_size_limit.h"

namespace mixotron::cratefiler::testing {
namespace {

using Lines = std::vector<std::string>;

class ScanWindowTest : public WindowTest {
 protected:
  CDScanForm& scanWindow() { return *form().ScanWindow; }

  // Opens the scan window as " Scan CD " does, chooses the volume and the name,
  // and presses "Scan !".
  void scan(const std::string& mountPoint, const QString& name) {
    form().ScannewCD1Click();
    ASSERT_TRUE(scanWindow().chooseVolume(mountPoint));
    scanWindow().Edit1->setText(name);
    scanWindow().Button1Click();
  }
};

TEST_F(ScanWindowTest, AnEmptyNameTakesTheLabelOfTheVolume) {
  const std::string cd = addVolume("cd", "DANCE_99");
  makeFile(cd, "Song.MP3");
  makeFile(cd, "Pop/Artist - Title.mp3");
  makeFile(cd, "Pop/cover.jpg");
  makeFile(cd, ".covers/front.mp3");
  makeFile(cd, ".hidden/track.mp3");
  openForm();

  scan(cd, "");

  EXPECT_EQ(scanWindow().Edit1->text(), "DANCE_99");
  const Lines expected = {"DANCE_99=" + cd + "/Pop/Artist - Title.mp3",
                          "DANCE_99=" + cd + "/Song.MP3"};
  EXPECT_EQ(entries(), expected);
  EXPECT_EQ(readBytes(databasePath()), fileBytesOf(expected));
  EXPECT_FALSE(scanWindow().isVisible());
  EXPECT_TRUE(asker_.questions.empty());
  EXPECT_TRUE(asker_.messages.empty());
  // Both panels show the database as the scan left it.
  EXPECT_EQ(form().TotalPanel->text(), "Total : 2 files");
  EXPECT_EQ(form().MatchingPanel->text(), "2 matching files");
  EXPECT_EQ(cell(0, 0), "Title");
}

TEST_F(ScanWindowTest, AnEmptyNameOnAnUnlabelledVolumeGivesEntriesBeginningWithEquals) {
  const std::string drive = addVolume("drive", "");
  makeFile(drive, "a.mp3");
  openForm();

  scan(drive, "");

  EXPECT_EQ(entries(), (Lines{"=" + drive + "/a.mp3"}));
}

TEST_F(ScanWindowTest, ADiscInTheDatabaseIsReplacedAfterYes) {
  const std::string cd = addVolume("cd", "");
  makeFile(cd, "a.mp3");
  makeFile(cd, "b.mp3");
  writeDatabase({"Pop=/x.mp3", "Rock=" + cd + "/a.mp3", "Rock=" + cd + "/gone.mp3"});
  openForm();
  asker_.answers = {true};

  scan(cd, "Rock");

  ASSERT_EQ(asker_.questions.size(), 1u);
  EXPECT_EQ(asker_.questions[0].caption, "Warning");
  EXPECT_EQ(asker_.questions[0].text,
            "CD 'Rock' already is in the database. Do you want to update it?");
  const Lines expected = {"Pop=/x.mp3", "Rock=" + cd + "/a.mp3", "Rock=" + cd + "/b.mp3"};
  EXPECT_EQ(entries(), expected);
  EXPECT_EQ(readBytes(databasePath()), fileBytesOf(expected));
}

// The disc is replaced only by a walk that read the whole drive: a disc that is not
// at hand keeps its catalogue, and the user learns why nothing changed.
TEST_F(ScanWindowTest, AWalkThatFailsKeepsTheDiscsEntriesAndSaysWhy) {
  const struct {
    const char* what;
    std::optional<VolumeState> state;  // none: the mount point itself is gone
    const char* reason;
  } cases[] = {
      {"a drive that cannot be opened", std::nullopt, "No such file or directory"},
      {"a share that does not answer", VolumeState::notAnswering, "the drive does not answer"},
      {"a disc that was ejected", VolumeState::notMounted, "nothing is mounted there any more"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string cd = addVolume(std::string("cd-") + c.what, "");
    makeFile(cd, "new.mp3");
    if (c.state) {
      volumes_.states[cd] = *c.state;
    } else {
      std::filesystem::remove_all(cd);
    }
    const Lines stored = {"Pop=/x.mp3", "Rock=" + cd + "/old.mp3"};
    writeDatabase(stored);
    openForm();
    asker_ = {};
    asker_.answers = {true};

    scan(cd, "Rock");

    EXPECT_EQ(entries(), stored);
    EXPECT_EQ(readBytes(databasePath()), fileBytesOf(stored));
    ASSERT_EQ(asker_.messages.size(), 1u);
    EXPECT_EQ(asker_.messages[0].caption, "Warning");
    EXPECT_TRUE(asker_.messages[0].text.contains(c.reason)) << asker_.messages[0].text.toStdString();
    EXPECT_TRUE(asker_.messages[0].text.contains("The entries of CD 'Rock' are kept"));
    EXPECT_TRUE(scanWindow().isVisible());
  }
}

// The mixer reads all after the first "=" as the path, so such a name would make
// every file of the disc impossible to load.
TEST_F(ScanWindowTest, ADiscNameHoldingEqualsIsRefused) {
  const std::string cd = addVolume("cd", "MIX=2");
  makeFile(cd, "a.mp3");
  openForm();

  for (const QString& typed : {QStringLiteral("Rock=Pop"), QString()}) {  // typed, or the label
    asker_.messages.clear();
    scan(cd, typed);

    EXPECT_TRUE(entries().empty());
    EXPECT_FALSE(std::filesystem::exists(databasePath()));
    ASSERT_EQ(asker_.messages.size(), 1u);
    EXPECT_EQ(asker_.messages[0].caption, "Warning");
    EXPECT_TRUE(asker_.messages[0].text.startsWith("A CD name cannot contain \"=\""));
    EXPECT_TRUE(scanWindow().isVisible());
    EXPECT_EQ(scanWindow().Edit1->selectedText(), scanWindow().Edit1->text());
    EXPECT_FALSE(scanWindow().Edit1->text().isEmpty());
  }
}

// While the walk runs the windows paint, and the grid must show the database as it
// is, never rows shifted by entries that the walk has found.
TEST_F(ScanWindowTest, TheGridShowsTheRealRowsDuringTheScanAndTheRealTotalAfter) {
  const std::string cd = addVolume("cd", "");
  makeFile(cd, "a.mp3");
  makeFile(cd, "Sub/b.mp3");
  writeDatabase({"Zed=/z/Last - Song.mp3"});
  openForm();
  scanWindow().setProgressInterval(0);
  QStringList discsSeen;
  QObject::connect(form().StatusBar1, &QStatusBar::messageChanged, [&](const QString& message) {
    if (message.isEmpty()) return;
    for (int row = 0; row < gridRows(); ++row) discsSeen << cell(row, 2);
    discsSeen << form().MatchingPanel->text();
  });

  scan(cd, "Alpha");  // sorts before the entry present

  ASSERT_FALSE(discsSeen.isEmpty());
  for (const QString& seen : discsSeen) EXPECT_TRUE(seen == "Zed" || seen == "1 matching files") << seen.toStdString();
  EXPECT_EQ(form().TotalPanel->text(), "Total : 3 files");
  EXPECT_EQ(cell(0, 2), "Alpha");
  EXPECT_EQ(cell(2, 2), "Zed");
}

TEST_F(ScanWindowTest, NoKeepsEverythingAndSelectsTheName) {
  const std::string cd = addVolume("cd", "");
  makeFile(cd, "new.mp3");
  const Lines stored = {"Rock=" + cd + "/old.mp3"};
  writeDatabase(stored);
  openForm();
  asker_.answers = {false};

  scan(cd, "Rock");

  EXPECT_EQ(entries(), stored);
  EXPECT_EQ(readBytes(databasePath()), fileBytesOf(stored));
  EXPECT_TRUE(scanWindow().isVisible());
  EXPECT_EQ(scanWindow().focusWidget(), scanWindow().Edit1);
  EXPECT_EQ(scanWindow().Edit1->selectedText(), "Rock");
}

TEST_F(ScanWindowTest, OnlyTheExactNameBeforeEqualsCountsAsTheSameDisc) {
  const std::string cd = addVolume("cd", "");
  makeFile(cd, "a.mp3");
  makeFile(cd, "b.mp3");
  const struct {
    Lines stored;
    Lines expected;
  } cases[] = {
      // Stored in another letter case: no question; a file already there in the
      // other case is not added again, a new one comes under the name as typed.
      {{"rock=" + cd + "/a.mp3"}, {"rock=" + cd + "/a.mp3", "Rock=" + cd + "/b.mp3"}},
      // "Rock=" is not the start of "Rock 2=".
      {{"Rock 2=" + cd + "/a.mp3"},
       {"Rock 2=" + cd + "/a.mp3", "Rock=" + cd + "/a.mp3", "Rock=" + cd + "/b.mp3"}},
  };
  for (const auto& c : cases) {
    writeDatabase(c.stored);
    openForm();
    scan(cd, "Rock");
    EXPECT_TRUE(asker_.questions.empty()) << c.stored[0];
    EXPECT_EQ(entries(), c.expected) << c.stored[0];
  }
}

TEST_F(ScanWindowTest, ShowsTheNameAndDriveOfTheLastScanAgain) {
  const std::string first = addVolume("first", "ONE");
  const std::string second = addVolume("second", "TWO");
  makeFile(second, "a.mp3");
  openForm();

  scan(second, "Jazz");
  form().ScannewCD1Click();

  EXPECT_TRUE(scanWindow().isVisible());
  EXPECT_EQ(scanWindow().Edit1->text(), "Jazz");
  ASSERT_NE(scanWindow().chosenVolume(), nullptr);
  EXPECT_EQ(scanWindow().chosenVolume()->mountPoint, second);
  EXPECT_EQ(scanWindow().DriveComboBox1->currentText(), QString::fromStdString(second + " [TWO]"));
  EXPECT_EQ(scanWindow().discPrefix(), "Jazz=");
  EXPECT_EQ(scanWindow().driveRoot(), second);
}

TEST_F(ScanWindowTest, ADoubleClickReadsTheLabelWhenTheVolumeGivesOne) {
  const std::string labelled = addVolume("labelled", "DANCE_99");
  const std::string unlabelled = addVolume("unlabelled", "");
  const std::string ejected = addVolume("ejected", "OLD");
  volumes_.readableLabels.erase(ejected);
  openForm();
  form().ScannewCD1Click();

  const struct {
    std::string volume;
    QString shown;
  } cases[] = {{labelled, "DANCE_99"}, {unlabelled, ""}, {ejected, "typed"}};
  for (const auto& c : cases) {
    for (auto doubleClick : {&CDScanForm::Edit1DblClick, &CDScanForm::FormDblClick}) {
      ASSERT_TRUE(scanWindow().chooseVolume(c.volume));
      scanWindow().Edit1->setText("typed");
      (scanWindow().*doubleClick)();
      EXPECT_EQ(scanWindow().Edit1->text(), c.shown) << c.volume;
    }
  }
}

TEST_F(ScanWindowTest, TheStatusBarFollowsTheScanAndIsRestoredAfterIt) {
  const std::string cd = addVolume("cd", "");
  makeFile(cd, "a.mp3");
  makeFile(cd, "Sub/b.mp3");
  openForm().resize(1200, 300);  // wide enough for the whole text, not elided
  scanWindow().setProgressInterval(0);
  QStringList shown;
  QObject::connect(form().StatusBar1, &QStatusBar::messageChanged,
                   [&](const QString& message) { shown << message; });

  scan(cd, "Rock");

  EXPECT_TRUE(shown.contains(QString::fromStdString("Scanning: 1 file found, reading " + cd + "/Sub/")))
      << shown.join('|').toStdString();
  EXPECT_EQ(form().StatusBar1->currentMessage(), "");
  EXPECT_TRUE(form().MatchingPanel->isVisible());
  EXPECT_TRUE(form().close());  // the scan is over: the window may close again
}

TEST_F(ScanWindowTest, AFailedSaveShowsAnErrorAndKeepsTheScanInMemory) {
  const std::string cd = addVolume("cd", "");
  makeFile(cd, "a.mp3");
  makeFile(cd, "b.mp3");
  const Lines stored = {"Pop=/x.mp3"};
  writeDatabase(stored);
  openForm();

  {
    mixotron::testing::FileSizeLimit limit(16);  // the new file needs more
    scan(cd, "Rock");
  }

  ASSERT_EQ(asker_.messages.size(), 1u);
  EXPECT_EQ(asker_.messages[0].caption, "Error");
  EXPECT_EQ(asker_.messages[0].icon, QMessageBox::Critical);
  EXPECT_FALSE(scanWindow().isVisible());
  EXPECT_EQ(readBytes(databasePath()), fileBytesOf(stored));
  EXPECT_EQ(entries(), (Lines{"Pop=/x.mp3", "Rock=" + cd + "/a.mp3", "Rock=" + cd + "/b.mp3"}));
  EXPECT_TRUE(form().hasUnsavedChanges());
}

TEST_F(ScanWindowTest, FilesALineCannotHoldAreLeftOutAndReported) {
  const std::string cd = addVolume("cd", "");
  makeFile(cd, "good.mp3");
  makeFile(cd, "two\nlines.mp3");
  openForm();

  scan(cd, "Rock");

  EXPECT_EQ(entries(), (Lines{"Rock=" + cd + "/good.mp3"}));
  ASSERT_EQ(asker_.messages.size(), 1u);
  EXPECT_EQ(asker_.messages[0].caption, "Warning");
  EXPECT_TRUE(asker_.messages[0].text.contains(QString::fromStdString(cd + "/two\nlines.mp3")));
}

}  // namespace
}  // namespace mixotron::cratefiler::testing
