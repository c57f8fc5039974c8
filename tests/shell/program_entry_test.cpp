#include "mixer/app/program_entry.h"

#include "mixer/app/main_window.h"
#include "mixer/app/single_instance_lock.h"
#include "mixer/deck/track_info_cache.h"
#include "tests/shell/recording_mixer.h"
#include "tests/shell/shell_test_support.h"
#include "tests/shell/vnc_client.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <csignal>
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
  // With `onVncScreen`, on Qt's VNC screen, which a test can see and click on.
  void startRealProgram(QProcess& program, const char* settings = testing::kWindowedSettings,
                        bool onVncScreen = false) {
    testing::writeMixerSettings(tempDir() / "config", settings);
    fs::permissions(tempDir() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (onVncScreen) {
      vncPort_ = testing::freeLocalPort();
      environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                         QStringLiteral("vnc:size=800x600:port=%1").arg(vncPort_));
    }
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(MIXOTRON_PROGRAM), {});
  }

  // After a termination signal: the program shut down in order, wrote the mixer's
  // own values back beside setup's and gave up its lock.
  void expectEndedInOrder(QProcess& program,
                          const char* setupsValue = "\"Use DirectDraw\"=dword:00000000") {
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const std::string stored = readBytes(tempDir() / "config" / "Mixotron" / "Mixotron.reg");
    EXPECT_NE(stored.find(setupsValue), std::string::npos);
    EXPECT_NE(stored.find("\"C0\"=dword:"), std::string::npos);
    SingleInstanceLock afterwards;
    EXPECT_TRUE(afterwards.acquire());
  }

  ScriptedDialogs dialogs_;
  int vncPort_ = -1;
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

// A signal seen while a dialog is up is seen inside the dialog's own loop.
// Shutting down there took apart what the dialog and the code waiting for its
// answer still use; the dialog closes instead, unanswered, and shutdown runs once,
// from the program's own loop.
TEST_F(ProgramEntryTest, TerminationSignalDuringADialogShutsDownOnceTheDialogIsClosed) {
  testing::writeMixerSettings(tempDir() / "config", testing::kWindowedSettings);
  RecordingMixer* mixer = nullptr;
  QString chosen = QStringLiteral("not asked");
  int shutdowns = -1;
  auto askForAPlaylist = [&](RecordingMixer& app) {
    mixer = &app;
    app.onDestroyed = [&] {
      appAlive_ = false;
      const std::vector<std::string> calls = app.callNames();
      shutdowns = static_cast<int>(
          std::count(calls.begin(), calls.end(), std::string("destroyBrowserControls")));
    };
    QTimer::singleShot(300, [&app, &chosen] {
      FileDialogRequest request;
      request.title = QStringLiteral("Open a Playlist");
      chosen = app.fileDialog(request);
    });
  };
  bool builtWhileTheDialogWasUp = false;
  dialogs_.fileNames = {QStringLiteral("/music/set.m3u")};
  dialogs_.onFileRequest = [&](const FileDialogRequest&) {
    raise(SIGTERM);
    // The dialog's loop sees the signal.
    testing::pumpUntil([&] { return mixer->terminationRequested; }, 5000);
    testing::pumpEvents(100);
    builtWhileTheDialogWasUp = mixer->display && mixer->audioEngine && !mixer->quitRequested;
  };
  EXPECT_EQ(runMixotron(dialogs_, factory(askForAPlaylist)), 0);
  EXPECT_TRUE(builtWhileTheDialogWasUp);
  EXPECT_EQ(chosen, QString());  // closed by the signal, not answered
  EXPECT_EQ(shutdowns, 1);
  EXPECT_TRUE(fs::exists(tempDir() / TrackInfoCache::kFileName));
  EXPECT_TRUE(fs::exists(tempDir() / "config" / "Mixotron" / "Mixotron.reg"));
}

// The real program, in a window and in full screen, on a screen a test can click
// on: the DJ opens the playlist's Load dialog, and the program is ended from
// outside while the dialog is up. The dialog owned by the full-screen stage used
// to bring the program down before it had written its files.
TEST_F(ProgramEntryTest, RealProgramEndsInOrderOnATerminationSignalWhileItsFileDialogIsUp) {
  for (bool fullScreen : {false, true}) {
    SCOPED_TRACE(fullScreen ? "full screen" : "window");
    fs::remove(tempDir() / TrackInfoCache::kFileName);
    fs::remove(tempDir() / "config" / "Mixotron" / "Mixotron.reg");
    QProcess program;
    startRealProgram(program, fullScreen ? "\"Use DirectDraw\"=dword:00000001\n"
                                         : testing::kWindowedSettings,
                     true);
    ASSERT_TRUE(program.waitForStarted(10000));
    testing::VncClient screen;
    ASSERT_TRUE(screen.connect(vncPort_, 20000));
    const fs::path cache = tempDir() / TrackInfoCache::kFileName;
    ASSERT_TRUE(testing::pumpUntil([&] { return fs::exists(cache); }, 20000));
    ASSERT_TRUE(screen.waitUntilStill(300, 20000));

    // View 2 shows the playlist with its Load button.
    const QImage viewOne = screen.screen();
    const QRect loadButton(732, 50, 20, 20);
    ASSERT_TRUE(screen.click({204, 25}));
    ASSERT_TRUE(screen.waitForScreen(
        [&](const QImage& now) { return now.copy(loadButton) != viewOne.copy(loadButton); },
        10000));
    ASSERT_TRUE(screen.waitUntilStill(300, 10000));

    // The dialog comes up over the middle of the mixer.
    const QRect middle(300, 250, 200, 100);
    const QImage before = screen.screen().copy(middle);
    ASSERT_TRUE(screen.click(loadButton.center()));
    ASSERT_TRUE(screen.waitForScreen(
        [&](const QImage& now) { return now.copy(middle) != before; }, 10000));
    ASSERT_TRUE(screen.waitUntilStill(300, 10000));

    program.terminate();
    expectEndedInOrder(program, fullScreen ? "\"Use DirectDraw\"=dword:00000001"
                                           : "\"Use DirectDraw\"=dword:00000000");
    EXPECT_TRUE(fs::exists(tempDir() / TrackInfoCache::kFileName));
  }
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
