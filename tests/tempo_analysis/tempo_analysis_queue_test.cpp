// The order the background tempo analysis takes the listed tracks in.
#include "mixer/browser/tempo_analysis_queue.h"
#include "mixer/browser/tempo_analysis_rows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mixotron {
namespace {

using Outcome = TempoAnalysisQueue::Outcome;
using Paths = std::vector<std::string>;

Paths takeAll(TempoAnalysisQueue& queue) {
  Paths taken;
  while (std::optional<std::string> path = queue.take()) taken.push_back(*path);
  return taken;
}

TEST(TempoAnalysisQueueTest, ANewOrderTakesOverAndNoTrackIsHandedOutTwice) {
  TempoAnalysisQueue queue;
  queue.setOrder({"a", "b", "c", "d"});
  ASSERT_EQ(queue.take(), "a");
  ASSERT_EQ(queue.take(), "b");
  queue.finish("a", Outcome::Measured);
  // The DJ scrolled: d and c are on screen now; a is done and b in flight.
  queue.setOrder({"d", "c", "b", "a", "d"});
  EXPECT_EQ(takeAll(queue), (Paths{"d", "c"}));
  EXPECT_TRUE(queue.drained());
  EXPECT_EQ(queue.outcomeOf("b"), Outcome::Taken);
  EXPECT_EQ(queue.outcomeOf("e"), std::nullopt);
  queue.setOrder({"e", "a"});
  EXPECT_FALSE(queue.drained());
  EXPECT_EQ(takeAll(queue), (Paths{"e"}));
}

TEST(TempoAnalysisQueueTest, EveryOutcomeIsFinalForThisRun) {
  TempoAnalysisQueue queue;
  queue.setOrder({"measured", "none", "failed", "skipped"});
  for (const auto& [path, outcome] : std::vector<std::pair<std::string, Outcome>>{
           {"measured", Outcome::Measured},
           {"none", Outcome::NoTempo},
           {"failed", Outcome::Failed},
           {"skipped", Outcome::Skipped}}) {
    ASSERT_EQ(queue.take(), path);
    queue.finish(path, outcome);
    EXPECT_EQ(queue.outcomeOf(path), outcome);
  }
  queue.setOrder({"failed", "none", "skipped", "measured"});
  EXPECT_EQ(queue.take(), std::nullopt);
  EXPECT_EQ(queue.count(Outcome::Failed), 1u);
}

// A list whose row r holds "<name><r>"; rows in `noTrack` are playlist files.
ListedRows list(const std::string& name, size_t rows, size_t first, size_t end, bool shown,
                std::vector<size_t> noTrack = {}) {
  ListedRows listed;
  listed.rows = rows;
  listed.firstVisible = first;
  listed.endVisible = end;
  listed.shown = shown;
  listed.pathOf = [name, noTrack](size_t row) {
    for (size_t skipped : noTrack) {
      if (row == skipped) return std::string();
    }
    return name + std::to_string(row);
  };
  return listed;
}

TEST(TempoAnalysisOrderTest, RowsOnScreenComeFirstThenTheCurrentViewThenTheOthers) {
  struct Case {
    const char* what;
    std::vector<ListedRows> lists;
    size_t around;
    Paths expected;
  };
  const std::vector<Case> cases = {
      {"the visible rows, then below them, then above them nearest first",
       {list("f", 7, 2, 4, true)}, 10, {"f2", "f3", "f4", "f5", "f6", "f1", "f0"}},
      {"a shown list's rows before a hidden list's, even its visible ones",
       {list("r", 3, 0, 1, false), list("f", 3, 1, 2, true)}, 10,
       {"f1", "f2", "f0", "r0", "r1", "r2"}},
      {"two shown lists: both visible parts before either rest",
       {list("f", 3, 0, 1, true), list("p", 3, 0, 1, true)}, 10,
       {"f0", "p0", "f1", "f2", "p1", "p2"}},
      {"rows far from the screen wait until scrolled to",
       {list("r", 100, 50, 52, true)}, 2, {"r50", "r51", "r52", "r53", "r49", "r48"}},
      {"playlist files are no tracks", {list("f", 4, 0, 4, true, {1, 3})}, 10, {"f0", "f2"}},
      {"a screen range beyond the rows is cut to them", {list("f", 2, 1, 9, true)}, 10,
       {"f1", "f0"}},
      {"an empty list", {list("f", 0, 0, 0, true)}, 10, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(analysisOrder(c.lists, c.around), c.expected) << c.what;
  }
}

TEST(TempoAnalysisRowsTest, AMeasuredTempoReachesEveryRowOfItsTrackOnly) {
  TrackList tracks;
  auto add = [&](const std::string& path, float bpm, int32_t status) {
    auto entry = std::make_unique<TrackEntry>();
    entry->path = path;
    entry->bpm = bpm;
    entry->status = status;
    tracks.insert(-1, std::move(entry), ICON_NEW);
  };
  add("/m/a.mp3", 0.0f, 0);
  add("/m/b.mp3", 0.0f, 0);
  add("/m/a.mp3", 98.0f, TRACK_PLAYED);  // a tag's tempo gives way to a measured one
  add("/m/a.mp3", 0.0f, TRACK_PLAYLIST);
  EXPECT_TRUE(setMeasuredTempo(tracks, "/m/a.mp3", 124.5f));
  EXPECT_EQ(tracks.entry(0).bpm, 124.5f);
  EXPECT_EQ(tracks.entry(1).bpm, 0.0f);
  EXPECT_EQ(tracks.entry(2).bpm, 124.5f);
  EXPECT_EQ(tracks.entry(3).bpm, 0.0f);
  EXPECT_FALSE(setMeasuredTempo(tracks, "/m/a.mp3", 124.5f));
  EXPECT_FALSE(setMeasuredTempo(tracks, "/m/gone.mp3", 100.0f));
}

}  // namespace
}  // namespace mixotron
