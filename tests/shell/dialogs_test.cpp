// The mixer's dialogs on screen, and what the end of the program does to them.
#include "mixer/app/interruptible_dialogs.h"
#include "mixer/app/message_box_dialogs.h"
#include "tests/shell/recording_mixer.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace mixotron {
namespace {

using testing::ScriptedDialogs;

// Visible dialogs of the program.
int dialogsShown() {
  const QWidgetList windows = QApplication::topLevelWidgets();
  return static_cast<int>(std::count_if(windows.begin(), windows.end(), [](QWidget* w) {
    return w->isVisible() && qobject_cast<QDialog*>(w) != nullptr;
  }));
}

// Calls `step` every 20 ms until it returns true or about five seconds have passed
// (then `giveUp`), so that a test never waits for ever on a dialog.
void repeatUntil(std::function<bool()> step, std::function<void()> giveUp, int triesLeft = 250) {
  QTimer::singleShot(20, [step, giveUp, triesLeft] {
    if (step()) return;
    if (triesLeft <= 0) {
      giveUp();
      return;
    }
    repeatUntil(step, giveUp, triesLeft - 1);
  });
}

class DialogsTest : public testing::IsolatedTest {};

// A native or portal dialog would make the mixer inactive, and so minimise it.
TEST_F(DialogsTest, FileDialogIsTheMixersOwnWithTheAskedTitleAndFilter) {
  MessageBoxDialogs screen;
  QStringList filters;
  bool native = true;
  QString title;
  repeatUntil(
      [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return false;
        native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        dialog->reject();
        return true;
      },
      [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
      });
  FileDialogRequest request;
  request.title = QStringLiteral("Open a Playlist");
  request.filter = QStringLiteral("Playlist (*.m3u *.pls)");
  EXPECT_EQ(screen.fileName(request), QString());
  EXPECT_FALSE(native);
  EXPECT_EQ(title, "Open a Playlist");
  EXPECT_EQ(filters, QStringList{"Playlist (*.m3u *.pls)"});
}

// The end of the program closes what is open, a box over a file dialog included,
// and nothing counts as the DJ's answer.
TEST_F(DialogsTest, InterruptClosesTheOpenDialogsAndAnswersThemAsCancelled) {
  MessageBoxDialogs screen;
  struct Case {
    const char* name;
    int dialogsUp;  // when the program ends
    std::function<void(InterruptibleDialogs&)> open;
  };
  const Case cases[] = {
      {"question", 1,
       [](InterruptibleDialogs& dialogs) {
         MessageBoxRequest question;
         question.text = QStringLiteral("The music is still running. Are you sure you want to "
                                        "quit the program ?");
         question.buttons = QMessageBox::Yes | QMessageBox::No;
         question.defaultButton = QMessageBox::No;
         EXPECT_EQ(dialogs.messageBox(question), QMessageBox::No);
       }},
      {"warning", 1,
       [](InterruptibleDialogs& dialogs) {
         MessageBoxRequest warning;
         warning.buttons = QMessageBox::Ok | QMessageBox::Cancel;
         EXPECT_EQ(dialogs.messageBox(warning), QMessageBox::Cancel);
       }},
      {"a question over the save dialog", 2,
       [](InterruptibleDialogs& dialogs) {
         FileDialogRequest save;
         save.save = true;
         save.filter = QStringLiteral("Playlist (*.m3u)");
         auto inner = std::make_shared<QMessageBox::StandardButton>(QMessageBox::NoButton);
         // As the question whether to replace a file sits over its file dialog.
         repeatUntil(
             [&dialogs, inner] {
               if (!qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) return false;
               MessageBoxRequest replace;
               replace.buttons = QMessageBox::Yes | QMessageBox::No;
               *inner = dialogs.messageBox(replace);
               return true;
             },
             [] {});
         EXPECT_EQ(dialogs.fileName(save), QString());
         EXPECT_EQ(*inner, QMessageBox::No);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InterruptibleDialogs dialogs(screen);
    int dialogsUp = 0;
    // The program ends once the deepest dialog of the case is up.
    repeatUntil(
        [&] {
          QWidget* modal = QApplication::activeModalWidget();
          if (!modal || qobject_cast<QFileDialog*>(modal)) return false;
          dialogsUp = dialogsShown();
          dialogs.interrupt();
          return true;
        },
        [&] { dialogs.interrupt(); });
    c.open(dialogs);
    EXPECT_EQ(dialogsUp, c.dialogsUp);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Later dialogs are not shown at all.
    EXPECT_EQ(dialogs.fileName(FileDialogRequest{}), QString());
  }
}

TEST(InterruptibleDialogs, AnswerOfTheDjComesThroughUntilTheProgramEnds) {
  ScriptedDialogs scripted;
  InterruptibleDialogs dialogs(scripted);
  MessageBoxRequest question;
  question.buttons = QMessageBox::Yes | QMessageBox::No;
  scripted.answers = {QMessageBox::Yes, QMessageBox::Yes};
  scripted.fileNames = {"/music/a.m3u", "/music/b.m3u"};
  EXPECT_EQ(dialogs.messageBox(question), QMessageBox::Yes);
  EXPECT_EQ(dialogs.fileName(FileDialogRequest{}), "/music/a.m3u");

  // Ended while the box is up: its answer is not the DJ's.
  scripted.onAsk = [&](const MessageBoxRequest&) { dialogs.interrupt(); };
  EXPECT_EQ(dialogs.messageBox(question), QMessageBox::No);
  EXPECT_EQ(dialogs.fileName(FileDialogRequest{}), QString());
  EXPECT_EQ(scripted.asked.size(), 2u);
  EXPECT_EQ(scripted.fileRequests.size(), 1u);
}

}  // namespace
}  // namespace mixotron
