// The background tempo analysis thread: what it measures, what it leaves alone,
// and how it stops.
#include "mixer/browser/background_tempo_analysis.h"
#include "mixer/deck/analysed_tempo.h"
#include "mixer/deck/track_info.h"
#include "mixer/deck/track_info_cache.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mixotron {
namespace {

namespace fs = std::filesystem;
using Outcome = BackgroundTempoAnalysis::Outcome;
using Result = TrackTempoAnalyzer::Result;

uint32_t sizeOf(const fs::path& file) { return static_cast<uint32_t>(fs::file_size(file)); }

// The results handed over, as the browser would show them.
struct Shown {
  std::mutex mutex;
  std::map<std::string, float> tempos;
  BackgroundTempoAnalysis::Delivered callback() {
    return [this](const std::string& path, float bpm) {
      std::lock_guard<std::mutex> lock(mutex);
      tempos[path] = bpm;
    };
  }
};

// A stand-in analysis that counts its calls and answers with `bpm` (none when 0).
struct CountingAnalysis {
  std::mutex mutex;
  std::map<std::string, int> calls;
  BackgroundTempoAnalysis::Analyse function(float bpm) {
    return [this, bpm](const std::string& path, TempoRange, const std::atomic<bool>&) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        ++calls[path];
      }
      Result result;
      result.opened = path.find("broken") == std::string::npos;
      result.found = result.opened && bpm > 0.0f;
      result.bpm = bpm;
      result.confidence = 0.5;
      return result;
    };
  }
};

class BackgroundTempoAnalysisTest : public testing::IsolatedTest {
 protected:
  fs::path copyFixture(const char* fixture, const char* name) {
    const fs::path file = tempDir() / name;
    fs::copy_file(testing::fixturePath(fixture), file);
    return file;
  }

  fs::path writeFile(const char* name, const std::string& bytes) {
    const fs::path file = tempDir() / name;
    writeBytes(file, bytes);
    return file;
  }

  BackgroundTempoAnalysis::Options fake(CountingAnalysis& counting, float bpm) {
    BackgroundTempoAnalysis::Options options;
    options.lowPriority = false;
    options.analyse = counting.function(bpm);
    return options;
  }

  void SetUp() override {
    IsolatedTest::SetUp();
    cacheHolder_ = std::make_unique<TrackInfoCache>(true);  // in the test's own folder
  }
  void TearDown() override {
    cacheHolder_.reset();
    IsolatedTest::TearDown();
  }

  TrackInfoCache& cache() { return *cacheHolder_; }

  std::unique_ptr<TrackInfoCache> cacheHolder_;
};

// The real analyser over two click tracks and two files that are not music: the
// tracks get their tempo in Mixotron.idb and are handed to the lists; the others
// are remembered as failed and leave no record.
TEST_F(BackgroundTempoAnalysisTest, FillsTheCacheWithTheTempoOfEachTrackAndSkipsDamagedFiles) {
  const fs::path slow = copyFixture("beat_short_a.mp3", "Slow.mp3");
  const fs::path fast = copyFixture("beat_short_c.mp3", "Fast.mp3");
  const fs::path text = writeFile("Notes.mp3", std::string(4000, 'x'));
  const fs::path cut = writeFile("Cut.mp3", IsolatedTest::readBytes(slow).substr(0, 300));
  Shown shown;
  {
    BackgroundTempoAnalysis::Options options;
    options.lowPriority = false;
    BackgroundTempoAnalysis analysis(cache(), options, shown.callback());
    analysis.setOrder({text.string(), slow.string(), cut.string(), fast.string()});
    analysis.waitUntilIdle();
    EXPECT_EQ(analysis.outcomeOf(slow.string()), Outcome::Measured);
    EXPECT_EQ(analysis.outcomeOf(fast.string()), Outcome::Measured);
    EXPECT_EQ(analysis.outcomeOf(text.string()), Outcome::Failed);
    EXPECT_NE(analysis.outcomeOf(cut.string()), Outcome::Measured);
  }
  const TrackInfo slowInfo = cache().lookup(slow.string(), sizeOf(slow));
  const TrackInfo fastInfo = cache().lookup(fast.string(), sizeOf(fast));
  EXPECT_NEAR(slowInfo.bpm, 120.0f, 0.1f);
  EXPECT_NEAR(fastInfo.bpm, 126.0f, 0.1f);
  EXPECT_TRUE(isAnalysedConfidence(slowInfo.bpmConfidence));
  EXPECT_EQ(slowInfo.dateStamp, cache().today());
  EXPECT_EQ(shown.tempos, (std::map<std::string, float>{{slow.string(), slowInfo.bpm},
                                                        {fast.string(), fastInfo.bpm}}));
  EXPECT_EQ(cache().count(), 2u);  // nothing for the files that are not music
  ASSERT_TRUE(cache().save());
  TrackInfoCache reread(true);
  EXPECT_EQ(reread.lookup(fast.string(), sizeOf(fast)).bpm, fastInfo.bpm);
}

// What a track already has is kept: a tempo measured by a deck or fixed by hand is
// not analysed again, and a tempo fixed while the analysis ran is not replaced.
TEST_F(BackgroundTempoAnalysisTest, ATrackWithATempoIsLeftAsItIs) {
  const fs::path played = writeFile("Played.mp3", "played");
  const fs::path fixed = writeFile("Fixed.mp3", "fixed by hand");
  const fs::path fixedMeanwhile = writeFile("Meanwhile.mp3", "fixed meanwhile");
  auto storeTempo = [&](const fs::path& file, float bpm, int32_t confidence) {
    TrackInfo info = cache().lookup(file.string(), sizeOf(file));
    info.bpm = bpm;
    info.bpmConfidence = confidence;
    cache().store(info);
  };
  storeTempo(played, 97.0f, 12);
  storeTempo(fixed, 88.0f, TrackInfo::kUserFixedConfidence);
  int analysed = 0;
  BackgroundTempoAnalysis::Options options;
  options.lowPriority = false;
  options.analyse = [&](const std::string& path, TempoRange, const std::atomic<bool>&) {
    ++analysed;
    EXPECT_EQ(path, fixedMeanwhile.string());
    storeTempo(fixedMeanwhile, 140.0f, TrackInfo::kUserFixedConfidence);  // the DJ locks it
    Result result;
    result.opened = result.found = true;
    result.bpm = 70.0f;
    return result;
  };
  Shown shown;
  BackgroundTempoAnalysis analysis(cache(), options, shown.callback());
  analysis.setOrder({played.string(), fixed.string(), fixedMeanwhile.string()});
  analysis.waitUntilIdle();
  EXPECT_EQ(analysed, 1);
  EXPECT_EQ(analysis.count(Outcome::Skipped), 3u);
  EXPECT_EQ(cache().lookup(played.string(), sizeOf(played)).bpm, 97.0f);
  EXPECT_EQ(cache().lookup(played.string(), sizeOf(played)).bpmConfidence, 12);
  EXPECT_EQ(cache().lookup(fixed.string(), sizeOf(fixed)).bpm, 88.0f);
  EXPECT_EQ(cache().lookup(fixedMeanwhile.string(), sizeOf(fixedMeanwhile)).bpm, 140.0f);
  EXPECT_TRUE(shown.tempos.empty());
}

// However often the lists reorder the tracks, each is analysed once; one that
// failed or had no tempo is not tried again in this run.
TEST_F(BackgroundTempoAnalysisTest, NoTrackIsAnalysedTwiceWhateverTheOrders) {
  const fs::path a = writeFile("A.mp3", "a");
  const fs::path b = writeFile("B broken.mp3", "b");
  const fs::path c = writeFile("C.mp3", "c");
  CountingAnalysis counting;
  BackgroundTempoAnalysis analysis(cache(), fake(counting, 0.0f), nullptr);
  analysis.setOrder({a.string(), b.string()});
  analysis.waitUntilIdle();
  analysis.setOrder({c.string(), b.string(), a.string(), c.string()});
  analysis.waitUntilIdle();
  analysis.setOrder({b.string(), a.string(), (tempDir() / "Gone.mp3").string()});
  analysis.waitUntilIdle();
  EXPECT_EQ(counting.calls, (std::map<std::string, int>{{a.string(), 1}, {b.string(), 1}, {c.string(), 1}}));
  EXPECT_EQ(analysis.outcomeOf(b.string()), Outcome::Failed);
  EXPECT_EQ(analysis.outcomeOf(a.string()), Outcome::NoTempo);
  EXPECT_EQ(analysis.outcomeOf((tempDir() / "Gone.mp3").string()), Outcome::Failed);
  EXPECT_EQ(cache().count(), 0u);
}

// Shutting down does not wait for the track in hand: stop() cancels it, and what
// it had measured is not stored.
TEST_F(BackgroundTempoAnalysisTest, StopCancelsTheAnalysisUnderWay) {
  const fs::path track = writeFile("Long.mp3", "a long track");
  std::mutex mutex;
  std::condition_variable started;
  bool inAnalysis = false;
  bool sawCancel = false;
  BackgroundTempoAnalysis::Options options;
  options.lowPriority = false;
  options.analyse = [&](const std::string&, TempoRange, const std::atomic<bool>& cancel) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      inAnalysis = true;
    }
    started.notify_all();
    while (!cancel.load()) std::this_thread::yield();  // a track without end
    sawCancel = true;
    Result result;
    result.opened = result.found = true;
    result.bpm = 120.0f;
    return result;
  };
  BackgroundTempoAnalysis analysis(cache(), options, nullptr);
  analysis.setOrder({track.string()});
  {
    std::unique_lock<std::mutex> lock(mutex);
    started.wait(lock, [&] { return inAnalysis; });
  }
  analysis.stop();
  EXPECT_TRUE(sawCancel);
  EXPECT_EQ(cache().count(), 0u);
  analysis.setOrder({track.string()});  // nothing starts again
  analysis.waitUntilIdle();
}

// The whole-track analyser itself stops at once when asked.
TEST_F(BackgroundTempoAnalysisTest, TheAnalyserHonoursItsCancelFlag) {
  const std::atomic<bool> cancel{true};
  TrackTempoAnalyzer analyzer;
  const Result result = analyzer.analyze(testing::fixturePath("beat_120bpm.mp3").string(), {}, &cancel);
  EXPECT_FALSE(result.opened);
  EXPECT_EQ(result.error, "cancelled");
}

// The thread gives way to the engine and the screen: it runs at nice 19.
TEST_F(BackgroundTempoAnalysisTest, TheThreadRunsAtTheLowestPriority) {
  const fs::path track = writeFile("Any.mp3", "any");
  const auto self = static_cast<id_t>(::syscall(SYS_gettid));
  const int ownNiceness = ::getpriority(PRIO_PROCESS, self);
  int niceness = 0;
  BackgroundTempoAnalysis::Options options;
  options.analyse = [&](const std::string&, TempoRange, const std::atomic<bool>&) {
    niceness = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    return Result{};
  };
  BackgroundTempoAnalysis analysis(cache(), options, nullptr);
  analysis.setOrder({track.string()});
  analysis.waitUntilIdle();
  EXPECT_EQ(niceness, 19);
  EXPECT_EQ(::getpriority(PRIO_PROCESS, self), ownNiceness) << "only the analysis thread is lowered";
}

}  // namespace
}  // namespace mixotron
