// The background tempo analysis in a started mixer: the file list's Bpm cells fill
// in as the tracks are measured, and the setting turns it off.
#include "mixer/app/main_window.h"
#include "mixer/app/mixer_app.h"
#include "mixer/browser/background_tempo_analysis.h"
#include "mixer/browser/browser.h"
#include "mixer/browser/browser_list_view.h"
#include "mixer/browser/track_entry.h"
#include "mixer/deck/track_info_cache.h"
#include "platform/shell_namespace.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/shell/recording_mixer.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace mixotron {
namespace {

namespace fs = std::filesystem;
using Outcome = BackgroundTempoAnalysis::Outcome;
using testing::hexValue;

class BrowserTempoAnalysisTest : public testing::IsolatedTest {
 protected:
  void TearDown() override {
    if (app_ && !app_->quitRequested) app_->onWindowDestroyed();
    window_.reset();
    app_.reset();
    IsolatedTest::TearDown();
  }

  // Two click tracks, a file that is no MP3 and a playlist file.
  fs::path makeMusicFolder() {
    const fs::path music = tempDir() / "music";
    fs::create_directories(music);
    fs::copy_file(testing::fixturePath("beat_short_a.mp3"), music / "Slow.mp3");
    fs::copy_file(testing::fixturePath("beat_short_c.mp3"), music / "Fast.mp3");
    writeBytes(music / "Broken.mp3", std::string(3000, 'x'));
    writeBytes(music / "list.m3u", (music / "Slow.mp3").string() + "\n");
    return music;
  }

  // A windowed mixer whose tree starts at `folder`, with extra setting lines.
  void startIn(const fs::path& folder, const std::string& extraSettings = "") {
    const std::optional<ItemIdList> root = ShellNamespace(tempDir().string()).listOf(folder.string());
    ASSERT_TRUE(root);
    testing::writeMixerSettings(tempDir() / "config",
                                std::string(testing::kWindowedSettings) + "\"Initial folder\"=" +
                                    hexValue(*root) + "\n" + extraSettings);
    app_ = std::make_unique<MixerApp>(fatal_, dialogs_);
    window_ = std::make_unique<MainWindow>(*app_);
    ASSERT_EQ(app_->onCreate(window_.get()), 0) << fatal_;
    browser_ = app_->browser.get();
  }

  static float storedBpm(const TrackInfoCache& cache, const fs::path& file) {
    return cache.lookup(file.string(), static_cast<uint32_t>(fs::file_size(file))).bpm;
  }

  QString bpmCell(int row) const {
    const QAbstractItemModel* model = browser_->fileListView->model();
    return model->data(model->index(row, 2)).toString();
  }
  QString titleCell(int row) const {
    const QAbstractItemModel* model = browser_->fileListView->model();
    return model->data(model->index(row, 0)).toString();
  }

  std::string fatal_;
  testing::ScriptedDialogs dialogs_;
  std::unique_ptr<MixerApp> app_;
  std::unique_ptr<MainWindow> window_;
  Browser* browser_ = nullptr;
};

TEST_F(BrowserTempoAnalysisTest, TheBpmCellsFillInAndTheListStaysSortedByTempo) {
  const fs::path music = makeMusicFolder();
  startIn(music);
  ASSERT_EQ(browser_->fileList.size(), 4u);
  emit browser_->fileListView->header()->sectionClicked(2);  // highest tempo first
  BackgroundTempoAnalysis* analysis = browser_->backgroundTempoAnalysis();
  ASSERT_NE(analysis, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !bpmCell(0).isEmpty() && !bpmCell(1).isEmpty(); }, 60000));
  analysis->waitUntilIdle();
  const float fastBpm = storedBpm(*app_->trackInfoCache, music / "Fast.mp3");
  const float slowBpm = storedBpm(*app_->trackInfoCache, music / "Slow.mp3");
  EXPECT_NEAR(fastBpm, 126.0f, 0.2f);
  EXPECT_NEAR(slowBpm, 120.0f, 0.2f);
  EXPECT_EQ(titleCell(0), QStringLiteral("Fast"));
  EXPECT_EQ(bpmCell(0), QString::fromStdString(oneDecimalText(fastBpm)));
  EXPECT_EQ(titleCell(1), QStringLiteral("Slow"));
  EXPECT_EQ(bpmCell(1), QString::fromStdString(oneDecimalText(slowBpm)));
  EXPECT_EQ(analysis->outcomeOf((music / "Broken.mp3").string()), Outcome::Failed);
  EXPECT_EQ(analysis->outcomeOf((music / "list.m3u").string()), std::nullopt);
  EXPECT_EQ(bpmCell(2), QString());
  // The results are in Mixotron.idb once the mixer has shut down.
  app_->onWindowDestroyed();
  TrackInfoCache saved(true);
  EXPECT_EQ(storedBpm(saved, music / "Fast.mp3"), fastBpm);
  EXPECT_EQ(saved.count(), 2u);
}

TEST_F(BrowserTempoAnalysisTest, WithTheSettingOffNothingIsAnalysed) {
  const fs::path music = makeMusicFolder();
  startIn(music, "\"Background tempo analysis\"=dword:00000000\n");
  EXPECT_EQ(browser_->backgroundTempoAnalysis(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !browser_->readingFileTags(); }, 30000));
  for (int row = 0; row < 4; ++row) EXPECT_EQ(bpmCell(row), QString()) << row;
  app_->onWindowDestroyed();
  TrackInfoCache saved(true);
  EXPECT_EQ(saved.count(), 0u);
}

}  // namespace
}  // namespace mixotron
