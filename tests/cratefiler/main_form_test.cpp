#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

#include <optional>

#include "cratefiler/about_form.h"
#include "tests/support/file_size_limit.h"
#include "tests/cratefiler/window_test_support.h"

namespace mixotron::cratefiler::testing {
namespace {

class MainFormTest : public WindowTest {};

TEST_F(MainFormTest, AnEmptyDatabaseShowsTheHeaderOneEmptyRowAndZeroCounts) {
  MainForm& main = openForm();

  const QAbstractItemModel* grid = main.SearchResult->model();
  const QStringList captions = {"Title", "Artist", "CD", "Path"};
  ASSERT_EQ(grid->columnCount(), 4);
  for (int column = 0; column < 4; ++column) {
    EXPECT_EQ(grid->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), captions[column]);
  }
  EXPECT_EQ(gridRows(), 1);
  for (int column = 0; column < 4; ++column) EXPECT_EQ(cell(0, column), "");
  EXPECT_EQ(main.TotalPanel->text(), "Total : 0 files");
  EXPECT_EQ(main.MatchingPanel->text(), "0 matching files");
}

TEST_F(MainFormTest, ShowsEachEntrySplitIntoTitleArtistDiscAndFolder) {
  writeDatabase({"Rock 1=/media/cd/Pop/Artist - Title.mp3", "Dance=/media/usb/(Moby)-Porcelain.MP3",
                 "loose_track.mp3"});
  MainForm& main = openForm();

  ASSERT_EQ(gridRows(), 3);
  const struct {
    int row;
    QStringList fields;
  } rows[] = {
      {0, {"Porcelain", "Moby", "Dance", "/media/usb/"}},
      {1, {"loose track", "", "", ""}},
      {2, {"Title", "Artist", "Rock 1", "/media/cd/Pop/"}},
  };
  for (const auto& row : rows) {
    for (int column = 0; column < 4; ++column) {
      EXPECT_EQ(cell(row.row, column), row.fields[column]) << "row " << row.row;
    }
  }
  EXPECT_EQ(main.TotalPanel->text(), "Total : 3 files");
  EXPECT_EQ(main.MatchingPanel->text(), "3 matching files");
}

TEST_F(MainFormTest, ASearchMatchingNothingLeavesOneEmptyRow) {
  writeDatabase({"Rock=/media/cd/a.mp3", "Rock=/media/cd/b.mp3"});
  MainForm& main = openForm();

  main.SearchMask->setText("xyzzy");
  main.Button1Click();

  EXPECT_EQ(gridRows(), 1);
  for (int column = 0; column < 4; ++column) EXPECT_EQ(cell(0, column), "");
  EXPECT_EQ(main.MatchingPanel->text(), "0 matching files");
  EXPECT_EQ(main.TotalPanel->text(), "Total : 2 files");

  main.SearchMask->setText("");
  main.Button1Click();
  EXPECT_EQ(gridRows(), 2);
  EXPECT_EQ(main.MatchingPanel->text(), "2 matching files");
}

TEST_F(MainFormTest, TheMaskIsSoughtInTheWholeLine) {
  writeDatabase({"Dance Hits=/media/cd/Pop/Moby - Porcelain.mp3",
                 "Rock=/home/dj/Clubbing/Queen - Innuendo.mp3",
                 "Rock=/home/dj/Other/Nirvana - Lithium.mp3"});
  MainForm& main = openForm();

  const struct {
    const char* mask;
    QStringList titles;
  } cases[] = {
      {"dance", {"Porcelain"}},                          // only in the disc name
      {"CLUB", {"Innuendo"}},                            // only in a folder
      {"/home/dj/", {"Innuendo", "Lithium"}},
      {"rock=/home", {"Innuendo", "Lithium"}},           // across disc and path
  };
  for (const auto& c : cases) {
    main.SearchMask->setText(c.mask);
    main.Button1Click();
    QStringList titles;
    for (int row = 0; row < gridRows(); ++row) titles << cell(row, 0);
    EXPECT_EQ(titles, c.titles) << c.mask;
    EXPECT_EQ(main.MatchingPanel->text(), QString("%1 matching files").arg(c.titles.size()));
  }
}

TEST_F(MainFormTest, EnterInTheSearchMaskSearchesAndSelectsTheText) {
  writeDatabase({"Rock=/media/cd/a.mp3", "Jazz=/media/cd/b.mp3"});
  MainForm& main = openForm();
  main.SearchMask->setText("jazz");

  QTest::keyClick(main.SearchMask, Qt::Key_Return);

  EXPECT_EQ(gridRows(), 1);
  EXPECT_EQ(cell(0, 2), "Jazz");
  EXPECT_EQ(main.SearchMask->text(), "jazz");
  EXPECT_EQ(main.SearchMask->selectedText(), "jazz");
}

TEST_F(MainFormTest, TheAboutWindowCountsTheEntriesWhenOpened) {
  writeDatabase({"Rock=/a.mp3", "Rock=/b.mp3"});
  MainForm& main = openForm();

  QString shown;
  whileModal([&] { main.About1Click(); }, [&] { shown = main.AboutWindow->Label4->text(); });
  EXPECT_EQ(shown, "2 files in the database");

  main.database().add("Rock=/c.mp3");
  whileModal([&] { main.About1Click(); }, [&] { shown = main.AboutWindow->Label4->text(); });
  EXPECT_EQ(shown, "3 files in the database");
}

TEST_F(MainFormTest, ResizingKeepsTheSearchFieldAndGridToTheWindow) {
  MainForm& main = openForm();
  main.resize(600, 400);

  EXPECT_EQ(main.SearchMask->geometry(), QRect(80, 50, 600 - 80 - 8, 21));
  EXPECT_EQ(main.SearchResult->x(), 8);
  EXPECT_EQ(main.SearchResult->width(), 600 - 16);
  EXPECT_EQ(main.SearchResult->geometry().bottom() + 1, main.StatusBar1->y() - 8);
  EXPECT_EQ(main.StatusBar1->geometry().bottom(), 399);
}

// Every change is saved at once; when that failed, closing would lose it without a
// word. The window asks, and does what the answer says.
TEST_F(MainFormTest, ClosingAfterAFailedSaveAsks) {
  using Choice = Asker::UnsavedChoice;
  const struct {
    const char* what;
    Choice answer;
    bool saveWorksAgain;
    bool closes;
    std::vector<std::string> file;
  } cases[] = {
      {"save again, which works", Choice::saveAgain, true, true, {"Pop=/x.mp3", "Rock=/y.mp3"}},
      {"save again, which fails", Choice::saveAgain, false, false, {"Pop=/x.mp3"}},
      {"close anyway", Choice::closeAnyway, true, true, {"Pop=/x.mp3"}},
      {"cancel", Choice::cancel, true, false, {"Pop=/x.mp3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeDatabase({"Pop=/x.mp3"});
    MainForm& main = openForm();
    asker_ = {};
    main.database().add("Rock=/y.mp3");
    {
      mixotron::testing::FileSizeLimit limit(16);
      ASSERT_FALSE(main.saveDatabase(nullptr));
    }
    asker_.unsavedAnswers = {c.answer};

    bool closed = false;
    {
      std::optional<mixotron::testing::FileSizeLimit> limit;
      if (!c.saveWorksAgain) limit.emplace(16);
      closed = main.close();
    }

    EXPECT_EQ(closed, c.closes);
    ASSERT_EQ(asker_.questions.size(), 1u);
    EXPECT_EQ(asker_.questions[0].caption, "Warning");
    EXPECT_TRUE(asker_.questions[0].text.startsWith(
        "The last changes to the music database could not be saved:"));
    EXPECT_EQ(readBytes(databasePath()), fileBytesOf(c.file));
    // A second failure is reported; the window stays.
    EXPECT_EQ(asker_.messages.size(), c.answer == Choice::saveAgain && !c.saveWorksAgain ? 1u : 0u);
  }
}

TEST_F(MainFormTest, TheWindowStaysOpenWhileAScanFillsTheDatabase) {
  MainForm& main = openForm();
  main.beginScan();
  EXPECT_FALSE(main.close());
  EXPECT_TRUE(main.isVisible());
  main.endScan();
  EXPECT_TRUE(main.close());
}

}  // namespace
}  // namespace mixotron::cratefiler::testing
