#include "mixer/app/program_entry.h"

#include "mixer/app/main_window.h"
#include "mixer/app/single_instance_lock.h"
#include "mixer/deck/track_info_cache.h"
#include "tests/shell/recording_mixer.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>

namespace mixotron {
namespace {

namespace fs = std::filesystem;
using testing::RecordingMixer;
using testing::ScriptedDialogs;

// Counts the windows shown while it exists.
class ShowWatcher : public QObject {
 public:
  ShowWatcher() { QCoreApplication::instance()->installEventFilter(this); }
  ~ShowWatcher() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
      ++windowsShown;
    }
    return false;
  }
  int windowsShown = 0;
};

class ProgramEntryTest : public testing::IsolatedTest {
 protected:
  // Makes recording mixers and notes what became of them.
  MixerAppFactory factory(std::function<void(RecordingMixer&)> setUp = {}) {
    return [this, setUp](std::string& fatal, Dialogs& dialogs) {
      ++appsMade_;
      auto app = std::make_unique<RecordingMixer>(fatal, dialogs);
      appAlive_ = true;
      app->onDestroyed = [this] { appAlive_ = false; };
      if (setUp) setUp(*app);
      return app;
    };
  }

  // The real program, started as a DJ starts it: in a window, with a runtime folder
  // as the system makes it, private to its user.
  void startRealProgram(QProcess& program) {
    testing::writeMixerSettings(tempDir() / "config", testing::kWindowedSettings);
    fs::permissions(tempDir() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    program.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    program.start(QStringLiteral(MIXOTRON_PROGRAM), {});
  }

  // After a termination signal: the program shut down in order, wrote the mixer's
  // own values back beside setup's and gave up its lock.
  void expectEndedInOrder(QProcess& program) {
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const std::string stored = readBytes(tempDir() / "config" / "Mixotron" / "Mixotron.reg");
    EXPECT_NE(stored.find("\"Use DirectDraw\"=dword:00000000"), std::string::npos);
    EXPECT_NE(stored.find("\"C0\"=dword:"), std::string::npos);
    SingleInstanceLock afterwards;
    EXPECT_TRUE(afterwards.acquire());
  }

  ScriptedDialogs dialogs_;
  int appsMade_ = 0;
  bool appAlive_ = false;
};

TEST_F(ProgramEntryTest, SecondInstanceEndsWithMinusOneAndShowsNothing) {
  SingleInstanceLock running;
  ASSERT_TRUE(running.acquire());
  EXPECT_EQ(runMixotron(dialogs_, factory()), -1);
  EXPECT_EQ(appsMade_, 0);
  EXPECT_TRUE(dialogs_.asked.empty());
}

TEST_F(ProgramEntryTest, SecondProgramStartedWhileOneRunsExitsSilentlyWithMinusOne) {
  SingleInstanceLock running;
  ASSERT_TRUE(running.acquire());
  // A runtime folder as the system makes it, private to its user.
  fs::permissions(tempDir() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  QProcess program;
  program.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
  program.start(QStringLiteral(MIXOTRON_PROGRAM), {});
  ASSERT_TRUE(program.waitForFinished(20000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 255);
  EXPECT_EQ(program.readAllStandardOutput(), "");
  EXPECT_EQ(program.readAllStandardError(), "");
}

// The real program, started as a DJ starts it and ended from outside (kill,
// Ctrl+C): it shuts down in order and leaves its files behind.
TEST_F(ProgramEntryTest, RealProgramRunsAndEndsCleanlyOnATerminationSignal) {
  QProcess program;
  startRealProgram(program);
  ASSERT_TRUE(program.waitForStarted(10000));
  // Running: it holds the lock and has read (and so created) its track cache.
  ASSERT_TRUE(
      testing::pumpUntil([&] { return fs::exists(tempDir() / TrackInfoCache::kFileName); }, 10000));
  testing::pumpEvents(500);
  SingleInstanceLock second;
  EXPECT_FALSE(second.acquire());

  program.terminate();
  expectEndedInOrder(program);
}

// A signal while the program is still starting is neither swallowed by the sound
// library (which catches it when nobody else does) nor cuts start-up short: the
// program comes up, then ends in order.
TEST_F(ProgramEntryTest, TerminationSignalDuringStartUpEndsTheProgramInOrderOnceStarted) {
  QProcess program;
  startRealProgram(program);
  ASSERT_TRUE(program.waitForStarted(10000));
  // The lock is the program's first step, long before its sound and window are up.
  const fs::path lock = tempDir() / "runtime" / SingleInstanceLock::kLockName;
  ASSERT_TRUE(testing::pumpUntil([&] { return fs::exists(lock); }, 10000));

  program.terminate();
  expectEndedInOrder(program);
}

TEST_F(ProgramEntryTest, InvalidSettingsShowOneErrorBoxAfterEverythingIsGone) {
  testing::writeMixerSettings(tempDir() / "config", testing::kInvalidHardwareSettings);
  bool appAliveAtBox = true;
  dialogs_.onAsk = [&](const MessageBoxRequest&) { appAliveAtBox = appAlive_; };
  ShowWatcher shows;
  EXPECT_EQ(runMixotron(dialogs_, factory()), 0);
  ASSERT_EQ(dialogs_.asked.size(), 1u);
  const MessageBoxRequest& box = dialogs_.asked[0];
  EXPECT_EQ(box.title, "Mixotron");
  EXPECT_EQ(box.text, "Actual configuration is invalid ! Please execute the setup program.");
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.buttons, QMessageBox::Ok);
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_FALSE(appAliveAtBox);
  EXPECT_EQ(shows.windowsShown, 0);
  EXPECT_FALSE(fs::exists(tempDir() / TrackInfoCache::kFileName));
  // The lock is given back: the mixer can be started again once set up.
  SingleInstanceLock next;
  EXPECT_TRUE(next.acquire());
}

TEST_F(ProgramEntryTest, ClosingTheWindowEndsTheProgramWithZeroAndItsFilesWritten) {
  testing::writeMixerSettings(tempDir() / "config", testing::kWindowedSettings);
  bool shownWhileRunning = false;
  auto closeSoon = [&](RecordingMixer& app) {
    QTimer::singleShot(300, [&app, &shownWhileRunning] {
      shownWhileRunning = app.mainWindow->isVisible();
      app.mainWindow->close();
    });
  };
  EXPECT_EQ(runMixotron(dialogs_, factory(closeSoon)), 0);
  EXPECT_TRUE(shownWhileRunning);
  EXPECT_TRUE(dialogs_.asked.empty());
  EXPECT_FALSE(appAlive_);
  EXPECT_TRUE(fs::exists(tempDir() / TrackInfoCache::kFileName));
  EXPECT_TRUE(fs::exists(tempDir() / "config" / "Mixotron" / "Mixotron.reg"));
}

}  // namespace
}  // namespace mixotron
