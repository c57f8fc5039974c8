#include <QApplication>
#include <QTimer>

#include "cratefiler/cd_scan_form.h"
#include "cratefiler/program.h"
#include "tests/cratefiler/window_test_support.h"

namespace mixotron::cratefiler::testing {
namespace {

namespace fs = std::filesystem;

MainForm* shownMainForm() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* main = qobject_cast<MainForm*>(window); main && main->isVisible()) return main;
  }
  return nullptr;
}

class ProgramTest : public WindowTest {
 protected:
  // A program that does not end by itself within a few seconds is stopped.
  void stopIfHanging() {
    QTimer::singleShot(10000, [this] {
      hung_ = true;
      QApplication::quit();
    });
  }
  bool hung_ = false;
};

TEST_F(ProgramTest, RunsUntilTheMainWindowClosesAndSavesNothing) {
  writeDatabase({"b=/x.mp3", "A=/y.mp3"});  // unsorted on purpose: only a change is saved
  QString caption;
  bool scanWindowShown = false;
  QTimer::singleShot(0, [&] {
    MainForm* main = shownMainForm();
    ASSERT_NE(main, nullptr);
    caption = main->windowTitle();
    main->ScannewCD1Click();  // an open scan window does not keep the program alive
    scanWindowShown = main->ScanWindow->isVisible();
    main->close();
  });
  stopIfHanging();

  const int status = runCratefiler(volumes_, asker_);

  EXPECT_FALSE(hung_);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(caption, "Cratefiler");
  EXPECT_TRUE(scanWindowShown);
  EXPECT_EQ(readBytes(databasePath()), fileBytesOf({"b=/x.mp3", "A=/y.mp3"}));
  EXPECT_TRUE(asker_.messages.empty());
}

TEST_F(ProgramTest, ADatabaseThatCannotBeReadEndsTheProgramBeforeAnyWindow) {
  fs::create_directory(databasePath());  // a folder where the file should be

  const int status = runCratefiler(volumes_, asker_);

  EXPECT_NE(status, 0);
  EXPECT_EQ(shownMainForm(), nullptr);
  ASSERT_EQ(asker_.messages.size(), 1u);
  EXPECT_EQ(asker_.messages[0].caption, "Error");
  EXPECT_TRUE(fs::is_directory(databasePath()));
}

}  // namespace
}  // namespace mixotron::cratefiler::testing
