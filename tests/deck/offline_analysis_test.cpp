#include "mixer/deck/offline_analysis.h"

#include "tests/deck/deck_rig.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

namespace mixotron {
namespace {

using testing::DeckRig;
using testing::fixturePath;

class OfflineAnalysisTest : public testing::IsolatedTest {};

TEST_F(OfflineAnalysisTest, MeasuresTheKickTrackAndADeckFindsTheStoredRecord) {
  const auto file = fixturePath("beat_120bpm.mp3");
  TrackInfoCache cache(tempDir() / "Mixotron.idb", true, 2048260);
  const uint32_t size = static_cast<uint32_t>(std::filesystem::file_size(file));
  const OfflineAnalysis result = analyzeTrack(file.string(), cache.lookup(file.string(), size), true);
  ASSERT_TRUE(result.opened) << result.error;
  EXPECT_NEAR(result.info.bpm, 120.0f, 0.5f);
  EXPECT_GT(result.info.bpmConfidence, 100);
  EXPECT_GE(result.info.startPoint, 0.0f);
  EXPECT_LT(result.info.startPoint, 0.05f);
  EXPECT_GT(result.info.endPoint, 0.9f);
  EXPECT_NEAR(result.seconds, 24.0, 0.1);
  cache.store(result.info);

  // The key is the one a deck uses: loading the track finds the tempo at once.
  DeckRig rig(&cache, 0);
  rig.load(0, file, 5);
  EXPECT_NEAR(rig.deck().analyzer().trackInfo().bpm.load(), 120.0f, 0.5f);
}

TEST_F(OfflineAnalysisTest, RefusedFileSaysWhy) {
  writeBytes("notes.mp3", "not music at all");
  const OfflineAnalysis result = analyzeTrack("notes.mp3", TrackInfo{}, true);
  EXPECT_FALSE(result.opened);
  EXPECT_FALSE(result.error.empty());
}

}  // namespace
}  // namespace mixotron
