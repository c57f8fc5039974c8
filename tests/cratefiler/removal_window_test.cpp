#include <QLabel>
#include <QListWidget>

#include "cratefiler/cd_delete_form.h"
#include "tests/cratefiler/window_test_support.h"
#include "tests/support/file_size_limit.h"

namespace mixotron::cratefiler::testing {
namespace {

using Lines = std::vector<std::string>;

// "Rock" and "rock" differ only in letter case, which the order passes over: their
// entries interleave by path, in three runs.
const Lines kDatabase = {"Jazz=/usb/So What.mp3", "Rock=/cd/1.mp3", "rock=/cd/2.mp3",
                         "Rock=/cd/3.mp3", "Rock=/cd/4.mp3", "loose.mp3"};
const Lines kListedDiscs = {"Jazz", "loose.mp3", "Rock", "rock", "Rock"};

class RemovalWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    writeDatabase(kDatabase);
    openForm();
  }

  // Opens the removal window as " Remove CD " does, double-clicks the line `row`
  // (none when negative) and lets `check` look before the window is closed.
  void removeLine(int row, const std::function<void()>& check = [] {}) {
    whileModal([&] { form().DeleteaCD1Click(); },
               [&] {
                 QListWidget* list = form().RemovalWindow->Liste;
                 if (row >= 0) list->setCurrentRow(row);
                 form().RemovalWindow->ListeDblClick();
                 check();
               });
  }

  QStringList listed() {
    QStringList names;
    QListWidget* list = form().RemovalWindow->Liste;
    for (int row = 0; row < list->count(); ++row) names << list->item(row)->text();
    return names;
  }
};

TEST_F(RemovalWindowTest, ListsEachDiscOnceForEveryUnbrokenRun) {
  QStringList shown;
  whileModal([&] { form().DeleteaCD1Click(); }, [&] { shown = listed(); });
  EXPECT_EQ(shown, (QStringList{"Jazz", "loose.mp3", "Rock", "rock", "Rock"}));
  EXPECT_EQ(form().RemovalWindow->listedNames(), kListedDiscs);
}

TEST_F(RemovalWindowTest, YesRemovesTheFirstRunOfTheDiscAndSaves) {
  asker_.answers = {true};
  removeLine(2);  // the first "Rock"

  ASSERT_EQ(asker_.questions.size(), 1u);
  EXPECT_EQ(asker_.questions[0].caption, "CD Deletion");
  EXPECT_EQ(asker_.questions[0].text, "Are you sure to delete 'Rock' ?");
  const Lines left = {"Jazz=/usb/So What.mp3", "loose.mp3", "rock=/cd/2.mp3", "Rock=/cd/3.mp3",
                      "Rock=/cd/4.mp3"};
  EXPECT_EQ(entries(), left);
  EXPECT_EQ(readBytes(databasePath()), fileBytesOf(left));
  EXPECT_FALSE(form().RemovalWindow->isVisible());
  EXPECT_EQ(form().TotalPanel->text(), "Total : 5 files");
  EXPECT_EQ(form().MatchingPanel->text(), "5 matching files");
}

TEST_F(RemovalWindowTest, AnEntryWithoutEqualsIsADiscOfItsOwn) {
  asker_.answers = {true};
  removeLine(1);

  ASSERT_EQ(asker_.questions.size(), 1u);
  EXPECT_EQ(asker_.questions[0].text, "Are you sure to delete 'loose.mp3' ?");
  const Lines left = {"Jazz=/usb/So What.mp3", "Rock=/cd/1.mp3", "rock=/cd/2.mp3",
                      "Rock=/cd/3.mp3", "Rock=/cd/4.mp3"};
  EXPECT_EQ(entries(), left);
  EXPECT_EQ(readBytes(databasePath()), fileBytesOf(left));
}

TEST_F(RemovalWindowTest, NoClosesTheWindowAndChangesNothing) {
  asker_.answers = {false};
  bool stillOpenAfterAnswer = true;
  removeLine(0, [&] { stillOpenAfterAnswer = form().RemovalWindow->isVisible(); });

  EXPECT_EQ(asker_.questions.size(), 1u);
  EXPECT_FALSE(stillOpenAfterAnswer);
  EXPECT_EQ(entries(), (Lines{"Jazz=/usb/So What.mp3", "loose.mp3", "Rock=/cd/1.mp3",
                              "rock=/cd/2.mp3", "Rock=/cd/3.mp3", "Rock=/cd/4.mp3"}));
  EXPECT_EQ(readBytes(databasePath()), fileBytesOf(kDatabase));
  EXPECT_EQ(form().MatchingPanel->text(), "6 matching files");
}

TEST_F(RemovalWindowTest, ADoubleClickWithNoLineSelectedDoesNothing) {
  removeLine(-1);
  EXPECT_TRUE(asker_.questions.empty());
  EXPECT_EQ(entries().size(), kDatabase.size());
}

TEST_F(RemovalWindowTest, AFailedSaveKeepsTheRemovalAndTheOldFile) {
  asker_.answers = {true};
  bool stillOpen = false;
  int gridRowsMeanwhile = 0;
  QStringList listedMeanwhile;
  {
    mixotron::testing::FileSizeLimit limit(16);  // the new file needs more
    removeLine(0, [&] {
      stillOpen = form().RemovalWindow->isVisible();
      gridRowsMeanwhile = gridRows();
      listedMeanwhile = listed();
    });
  }

  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(gridRowsMeanwhile, 5);
  // The window lists the discs as the database now holds them: "Jazz" is gone.
  EXPECT_EQ(listedMeanwhile, (QStringList{"loose.mp3", "Rock", "rock", "Rock"}));
  ASSERT_EQ(asker_.messages.size(), 1u);
  EXPECT_EQ(asker_.messages[0].caption, "Error");
  EXPECT_EQ(asker_.messages[0].icon, QMessageBox::Critical);
  EXPECT_EQ(readBytes(databasePath()), fileBytesOf(kDatabase));
  EXPECT_EQ(entries().size(), 5u);

  // The next save that succeeds writes the database in full.
  std::string error;
  ASSERT_TRUE(form().saveDatabase(&error)) << error;
  EXPECT_EQ(readBytes(databasePath()), fileBytesOf(entries()));
  EXPECT_FALSE(form().hasUnsavedChanges());
}

}  // namespace
}  // namespace mixotron::cratefiler::testing
