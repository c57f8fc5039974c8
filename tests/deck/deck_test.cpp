#include "tests/deck/deck_rig.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mixotron {
namespace {

using testing::decodeWhole;
using testing::DeckRig;
using testing::fixturePath;
using testing::framesFrom;

constexpr int kRing = Deck::kRingFrames;

class DeckTest : public testing::IsolatedTest {
 protected:
  // Counts frames played since the capture was cleared.
  static size_t heardFrames(const VirtualClockOutput& output) { return output.played().size() / 2; }
};

TEST_F(DeckTest, LoadWaitsPausedAtTheStartAndPlayPlaysTheDecodedAudio) {
  DeckRig rig;
  const auto file = fixturePath("tone_stereo_44k.mp3");
  rig.load(0, file);
  Deck& deck = rig.deck();
  EXPECT_EQ(deck.duration.load(), 4);
  EXPECT_EQ(deck.position.load(), 0.0f);
  EXPECT_EQ(deck.playing.load(), 0);
  EXPECT_EQ(rig.host.notices[0].load(), NOTICE_NONE);
  EXPECT_GE(rig.host.pitchChanged.load(), 1);
  EXPECT_GT(deck.queued.load(), 100 * Deck::kBlockFrames);  // decoded ahead while paused
  for (int16_t sample : rig.output().played()) ASSERT_EQ(sample, 0);  // silent while paused

  rig.output().clearPlayed();
  deck.play();
  rig.run(1000);
  EXPECT_EQ(deck.playing.load(), 1);
  const auto reference = decodeWhole(file);
  ASSERT_GT(heardFrames(rig.output()), 40000u);
  EXPECT_EQ(rig.output().played(), framesFrom(reference, 0, heardFrames(rig.output())));
  EXPECT_NEAR(deck.position.load(), 1.0 / 4.5, 0.01);
}

TEST_F(DeckTest, PauseThenPlayResumesAtTheFirstUnheardFrame) {
  DeckRig rig;
  const auto file = fixturePath("tone_stereo_44k.mp3");
  const auto reference = decodeWhole(file);
  rig.load(0, file);
  rig.output().clearPlayed();
  rig.deck().play();
  rig.run(700);
  // The next step stops the deck before the device plays on.
  const size_t beforePause = heardFrames(rig.output());
  rig.deck().pause();
  rig.run(300);
  EXPECT_EQ(rig.deck().playing.load(), 0);

  rig.output().clearPlayed();
  rig.deck().play();
  rig.run(500);
  EXPECT_EQ(rig.output().played(), framesFrom(reference, beforePause, heardFrames(rig.output())));
}

TEST_F(DeckTest, EndOfTrackIsReportedOnceAndTheDeckStops) {
  DeckRig rig;
  rig.load(0, fixturePath("tone_mono_44k.mp3"));
  rig.deck().play();
  rig.run(5000);  // 3.5 s of music, then silence
  EXPECT_EQ(rig.host.count(MSG_TRACK_END, 0), 1);
  EXPECT_EQ(rig.deck().playing.load(), 0);
  EXPECT_EQ(rig.deck().position.load(), -1.0f);
  EXPECT_EQ(rig.deck().cueState.load(), 0);
  EXPECT_EQ(rig.deck().decoding.load(), 0);
  rig.run(500);
  EXPECT_EQ(rig.host.count(MSG_TRACK_END, 0), 1);
  EXPECT_EQ(rig.deck().position.load(), -1.0f);
}

TEST_F(DeckTest, MixPointIsPostedEveryStepFromEightyPercentWhileTheOtherDeckIsIdle) {
  DeckRig rig;
  rig.host.autoMixOn = true;
  rig.load(0, fixturePath("tone_stereo_44k.mp3"));
  rig.load(1, fixturePath("tone_mono_44k.mp3"));
  rig.deck(0).playFrom(0.7f);
  rig.run(200);
  EXPECT_EQ(rig.host.count(MSG_MIX_POINT, 1), 0);  // before 0.8: nothing
  rig.run(400);  // 0.7 + 0.6 s / 4.5 s is past 0.8
  const int posted = rig.host.count(MSG_MIX_POINT, 1);
  EXPECT_GT(posted, 100);
  rig.run(100);
  EXPECT_EQ(rig.host.count(MSG_MIX_POINT, 1), posted + 100);  // one per step

  rig.deck(1).play();
  rig.run(5);
  rig.host.clearMessages();
  rig.run(100);
  EXPECT_EQ(rig.host.count(MSG_MIX_POINT, 1), 0);

  rig.host.autoMixOn = false;
  rig.deck(1).pause();
  rig.run(100);
  EXPECT_EQ(rig.host.count(MSG_MIX_POINT, 1), 0);
}

TEST_F(DeckTest, SeekStartsExactlyAtTheTargetFrame) {
  DeckRig rig;
  const auto file = fixturePath("tone_stereo_44k.mp3");
  const auto reference = decodeWhole(file);
  const uint32_t totalFrames = testing::trackFrames(file);
  rig.load(0, file);
  // 500 frames past a block boundary, well inside the track.
  const size_t targetFrame = 80 * Deck::kBlockFrames + 500;
  const float target = static_cast<float>(targetFrame) / static_cast<float>(totalFrames);
  rig.output().clearPlayed();
  rig.deck().playFrom(target);
  rig.run(300);
  ASSERT_GT(heardFrames(rig.output()), 10000u);
  EXPECT_EQ(framesFrom(rig.output().played(), 0, 4000), framesFrom(reference, targetFrame, 4000));
}

// Right after a seek the onset filters store the first onsets a few blocks behind
// the new audio, in blocks decoded before the seek. Their old positions must not
// become the start or end of the music: a seek (a CUE press) onto a kick would
// otherwise move them to where the deck was before.
TEST_F(DeckTest, OnsetsRightAfterASeekTakeNoPositionFromBeforeIt) {
  struct Case {
    const char* name;
    float decodedFrom;  // where the ring's blocks come from before the seek
    float seekTo;
  };
  // Both targets are on a kick (beats every 0.5 s of the 24 s track).
  const Case cases[] = {{"forward", 0.0f, 0.5f}, {"back", 0.6f, 0.25f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeckRig rig;
    rig.load(0, fixturePath("beat_120bpm.mp3"));
    rig.deck().playFrom(c.decodedFrom);
    rig.run(300);
    rig.deck().pause();
    rig.run(150);
    // As for a track whose start and end are not known yet: the first strong onset
    // sets them.
    SharedTrackInfo& info = rig.deck().analyzer().trackInfo();
    info.startPeak = 0;
    info.endPeak = 0;
    rig.deck().playFrom(c.seekTo);
    rig.run(300);
    // What was decoded since: 0.3 s played and 2.9 s ahead of a 24 s track.
    const float decodedTo = c.seekTo + 0.14f;
    for (const float found : {info.startPoint.load(), info.endPoint.load()}) {
      EXPECT_GE(found, c.seekTo - 0.001f);
      EXPECT_LE(found, decodedTo);
    }
  }
}

// The tempo lock takes the local tempo shown on the panel; with none shown (0 on
// an empty deck, 999.9 over silence) it must not fix that value for good.
TEST_F(DeckTest, TempoLockTakesOnlyAShownLocalTempo) {
  struct Case {
    const char* name;
    const char* fixture;  // null: no track
    bool locks;
  };
  const Case cases[] = {
      {"empty deck", nullptr, false},
      {"silence", "silence.mp3", false},
      {"kick track", "beat_120bpm.mp3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeckRig rig;
    if (c.fixture) rig.load(0, fixturePath(c.fixture), 2000);
    const TrackInfo before = rig.deck().analyzer().trackInfo().snapshot();
    const float local = rig.deck().analyzer().localBpm();
    EXPECT_EQ(rig.deck().lockBpm(), c.locks) << local;
    const TrackInfo after = rig.deck().analyzer().trackInfo().snapshot();
    if (c.locks) {
      EXPECT_EQ(after.bpm, local);
      EXPECT_EQ(after.bpmConfidence, TrackInfo::kUserFixedConfidence);
    } else {
      EXPECT_EQ(after, before);
    }
  }
}

TEST_F(DeckTest, ForwardJumpStopsAtTheLastQueuedFrame) {
  DeckRig rig;
  rig.load(0, fixturePath("tone_stereo_44k.mp3"));
  Deck& deck = rig.deck();
  deck.play();
  rig.run(50);
  deck.jump(10 * kRing);
  deck.engineStep();  // serves the jump
  EXPECT_EQ(deck.queued.load(), 0);
  EXPECT_EQ(deck.pendingJump.load(), 0);
}

TEST_F(DeckTest, BackwardJumpWhilePlayingIsLimitedToTheDecodedHistory) {
  DeckRig rig;
  rig.load(0, fixturePath("tone_stereo_44k.mp3"));
  Deck& deck = rig.deck();
  deck.play();
  deck.engineStep();  // start: nothing heard yet, so no history behind the play position
  const int queuedAtStart = deck.queued.load();
  deck.jump(-1000);
  deck.engineStep();
  EXPECT_EQ(deck.queued.load(), queuedAtStart);

  rig.run(100);      // about 4410 frames heard since the start
  deck.engineStep();  // publishes what is heard now
  const int queued = deck.queued.load();
  const int heard = kRing - deck.unfilled.load() - queued;
  deck.jump(-100000);
  deck.engineStep();
  // Back to one frame after the first decoded frame: the history less one frame.
  EXPECT_EQ(deck.queued.load(), queued + heard - 1);
}

TEST_F(DeckTest, PausedJumpBackSendsAShortSnippetOfTheNewPlace) {
  DeckRig rig;
  const auto file = fixturePath("tone_stereo_44k.mp3");
  const auto reference = decodeWhole(file);
  rig.load(0, file);
  Deck& deck = rig.deck();
  deck.play();
  rig.run(400);
  deck.pause();
  rig.run(50);
  const int pausedAt = deck.playPos.load();
  const size_t heardSoFar = static_cast<size_t>(pausedAt);  // ring index = frames heard here
  rig.output().clearPlayed();
  deck.jump(-3000);
  rig.run(100);
  EXPECT_EQ(deck.playing.load(), 0);
  EXPECT_EQ(deck.playPos.load(), pausedAt - 3000);
  const auto& heard = rig.output().played();
  ASSERT_GE(heard.size(), 2u * 2000);
  EXPECT_EQ(framesFrom(heard, 0, Deck::kBlockFrames),
            framesFrom(reference, heardSoFar - 3000, Deck::kBlockFrames));
  for (size_t i = 2 * Deck::kBlockFrames; i < heard.size(); ++i) ASSERT_EQ(heard[i], 0) << i;
}

TEST_F(DeckTest, PausedJumpBeyondTheHistorySeeksTheDecoderNotBeforeTheStart) {
  DeckRig rig;
  rig.load(0, fixturePath("tone_stereo_44k.mp3"));
  Deck& deck = rig.deck();
  deck.playFrom(0.5f);
  rig.run(300);
  deck.pause();
  rig.run(20);
  const float before = deck.position.load();
  deck.jump(-60000);  // 1.36 s back: the ring holds far less behind the play position
  rig.run(20);
  const float frames = static_cast<float>(testing::trackFrames(fixturePath("tone_stereo_44k.mp3")));
  EXPECT_NEAR(deck.position.load(), before - 60000.0f / frames, 0.005f);
  EXPECT_EQ(deck.decoding.load(), 1);
  rig.output().clearPlayed();
  deck.jump(-10 * kRing);
  rig.run(20);
  EXPECT_NEAR(deck.position.load(), 0.0f, 1e-6f);
}

TEST_F(DeckTest, CuePressesCycleCuePointTrackStartAndMusicStart) {
  TrackInfoCache cache(std::filesystem::current_path() / "Mixotron.idb", true, 2048260);
  // Silence: no onset the analysis could take for a new music start.
  const auto file = fixturePath("silence.mp3");
  TrackInfo record = cache.lookup(file.string(), std::filesystem::file_size(file));
  record.cuePoint = 0.3f;
  record.startPoint = 0.1f;
  cache.store(record);

  DeckRig rig(&cache);
  rig.load(0, file);
  Deck& deck = rig.deck();
  EXPECT_FLOAT_EQ(deck.position.load(), 0.3f);
  EXPECT_EQ(deck.cueState.load(), 1);
  const float expected[] = {0.0f, 0.1f, 0.3f, 0.0f};
  for (float position : expected) {
    deck.cue();
    rig.run(5);
    EXPECT_FLOAT_EQ(deck.position.load(), position);
    EXPECT_EQ(deck.playing.load(), 0);
  }

  deck.play();
  rig.run(300);
  deck.cue();  // a playing deck stops at its cue point
  rig.run(5);
  EXPECT_EQ(deck.playing.load(), 0);
  EXPECT_FLOAT_EQ(deck.position.load(), 0.3f);
  EXPECT_EQ(deck.cueState.load(), 1);
}

TEST_F(DeckTest, LoadPlacesTheDeckByCuePointAndMusicStart) {
  struct Case {
    float cuePoint;
    float startPoint;
    bool autoMix;
    float position;
    int cueState;
  };
  const Case cases[] = {
      {0.0f, 0.0f, false, 0.0f, 2},  // nothing known: the start, next press the music
      {0.3f, 0.1f, false, 0.3f, 1},
      {0.5f, 0.1f, false, 0.0f, 1},  // a cue point in the second half starts at 0
      {0.05f, 0.1f, true, 0.1f, 0},  // an automatic mix starts where the music starts
      {0.2f, 0.1f, true, 0.2f, 1},
  };
  const auto file = fixturePath("tone_stereo_44k.mp3");
  for (const Case& c : cases) {
    std::filesystem::remove("Mixotron.idb");
    TrackInfoCache cache(std::filesystem::current_path() / "Mixotron.idb", true, 2048260);
    TrackInfo record = cache.lookup(file.string(), std::filesystem::file_size(file));
    record.cuePoint = c.cuePoint;
    record.startPoint = c.startPoint;
    cache.store(record);
    DeckRig rig(&cache, 0);
    rig.host.autoMixOn = c.autoMix;
    rig.load(0, file, 5);
    EXPECT_FLOAT_EQ(rig.deck().position.load(), c.position) << "cue " << c.cuePoint;
    EXPECT_EQ(rig.deck().cueState.load(), c.cueState) << "cue " << c.cuePoint;
  }
}

TEST_F(DeckTest, AutoBpmMatchesTheLoadedTrackToTheOtherDeck) {
  TrackInfoCache cache(std::filesystem::current_path() / "Mixotron.idb", true, 2048260);
  const auto ours = fixturePath("silence.mp3");
  const auto theirs = fixturePath("tone_mono_44k.mp3");
  for (const auto& [file, bpm] : {std::pair{ours, 125.0f}, std::pair{theirs, 120.0f}}) {
    TrackInfo record = cache.lookup(file.string(), std::filesystem::file_size(file));
    record.bpm = bpm;
    record.bpmConfidence = 1000000;  // no measurement may replace it during the test
    cache.store(record);
  }
  for (bool autoBpm : {true, false}) {
    DeckRig rig(&cache, 0);
    rig.host.autoBpmOn = autoBpm;
    rig.load(1, theirs, 5);
    const int redrawsBefore = rig.host.pitchChanged.load();
    rig.load(0, ours, 5);
    // 120 / 125 = 0.96 of normal speed: 3932 in 1/4096.
    EXPECT_EQ(rig.deck(0).pitch.load(), autoBpm ? 3932 : 4096);
    EXPECT_EQ(rig.output(0).step.load(), rig.deck(0).pitch.load());
    EXPECT_EQ(rig.deck(0).needsBpmMatch.load(), !autoBpm);
    EXPECT_EQ(rig.deck(0).pendingPitch.load(), 0);
    EXPECT_GT(rig.host.pitchChanged.load(), redrawsBefore);
  }
}

TEST_F(DeckTest, SetCuePointTakesTheExactFrameNowHeard) {
  DeckRig rig;
  rig.load(0, fixturePath("tone_stereo_44k.mp3"));
  Deck& deck = rig.deck();
  deck.play();
  rig.run(1234);
  deck.pause();
  rig.run(2);
  deck.setCuePoint();
  // The position is that of the block's first frame; the frames of the block
  // already heard are added.
  const int withinBlock = deck.playPos.load() % Deck::kBlockFrames;
  ASSERT_GT(withinBlock, 0);
  const float frames = static_cast<float>(testing::trackFrames(fixturePath("tone_stereo_44k.mp3")));
  EXPECT_FLOAT_EQ(deck.analyzer().trackInfo().cuePoint.load(),
                  deck.position.load() + static_cast<float>(withinBlock) / frames);
}

TEST_F(DeckTest, PitchChangeResendsTheQueuedAudioAtTheNewStep) {
  DeckRig rig;
  rig.load(0, fixturePath("tone_stereo_44k.mp3"));
  Deck& deck = rig.deck();
  deck.play();
  rig.run(100);
  const int resets = rig.output().resetCount();
  deck.setPitch(4506);
  rig.run(1);
  EXPECT_EQ(deck.pitch.load(), 4506);
  EXPECT_EQ(rig.output().step.load(), 4506);
  EXPECT_EQ(deck.pendingPitch.load(), 0);
  EXPECT_EQ(rig.output().resetCount(), resets + 1);
  // Faster: a second of the device plays about 10 % more of the track.
  const float before = deck.position.load();
  rig.run(1000);
  EXPECT_NEAR((deck.position.load() - before) * 4.5f, 4506.0f / 4096.0f, 0.05f);
}

TEST_F(DeckTest, MonoTrackPlaysAsCentredStereo) {
  DeckRig rig;
  rig.load(0, fixturePath("tone_mono_44k.mp3"));
  rig.output().clearPlayed();
  rig.deck().play();
  rig.run(500);
  const auto& heard = rig.output().played();
  ASSERT_GT(heard.size(), 2u * 20000);
  int loud = 0;
  for (size_t i = 0; i < heard.size(); i += 2) {
    ASSERT_EQ(heard[i], heard[i + 1]) << "frame " << i / 2;
    loud += std::abs(heard[i]) > 1000;
  }
  EXPECT_GT(loud, 10000);
}

TEST_F(DeckTest, FileAt48kHzPlaysAtItsTrueSpeed) {
  DeckRig rig;
  rig.load(0, fixturePath("tone_48k.mp3"));
  EXPECT_EQ(rig.deck().duration.load(), 4);
  rig.deck().play();
  rig.run(2000);
  EXPECT_NEAR(rig.deck().position.load(), 2.0f / 4.5f, 0.02f);
}

TEST_F(DeckTest, AFailedLoadAsksTheAutomaticMixForTheNextEntry) {
  writeBytes("not an mp3.mp3", "This is a text file, not music.\n");
  for (bool autoMix : {true, false}) {
    DeckRig rig;
    rig.host.autoMixOn = autoMix;
    rig.load(1, "not an mp3.mp3");
    EXPECT_EQ(rig.host.notices[1].load(), NOTICE_OPEN_FAILED);
    // With Auto Mix the empty deck is refilled as an ended one is; without it the
    // DJ sees the notice and nothing else happens.
    EXPECT_EQ(rig.host.count(MSG_TRACK_END, 1), autoMix ? 1 : 0) << autoMix;
    EXPECT_EQ(rig.host.count(MSG_TRACK_END, 0), 0);
  }
}

TEST_F(DeckTest, FailedLoadEmptiesTheDeckWithItsNotice) {
  writeBytes("not an mp3.mp3", "This is a text file, not music.\n");
  writeBytes("empty.mp3", "");
  const std::filesystem::path failures[] = {"not an mp3.mp3", "empty.mp3", "missing.mp3",
                                            fixturePath("")};
  DeckRig rig;
  for (const auto& path : failures) {
    rig.load(0, fixturePath("tone_stereo_44k.mp3"));
    rig.deck().play();
    rig.run(50);
    rig.deck().setPitch(4200);
    rig.run(5);
    rig.load(0, path);
    Deck& deck = rig.deck();
    EXPECT_EQ(rig.host.notices[0].load(), NOTICE_OPEN_FAILED) << path;
    EXPECT_EQ(deck.duration.load(), -1) << path;
    EXPECT_EQ(deck.position.load(), -1.0f) << path;
    EXPECT_EQ(deck.pitch.load(), 4096) << path;
    EXPECT_EQ(deck.playing.load(), 0) << path;
    const TrackInfo info = deck.analyzer().trackInfo().snapshot();
    EXPECT_EQ(info.sizeKey, 0u);
    EXPECT_EQ(info.bpm, 0.0f);
    EXPECT_EQ(info.peakMax, 1);
    // An empty deck ignores play and stays silent.
    rig.output().clearPlayed();
    deck.play();
    rig.run(100);
    for (int16_t sample : rig.output().played()) ASSERT_EQ(sample, 0);
  }
  rig.load(0, fixturePath("tone_stereo_44k.mp3"));
  EXPECT_EQ(rig.host.notices[0].load(), NOTICE_NONE);
  EXPECT_EQ(rig.deck().duration.load(), 4);
}

TEST_F(DeckTest, TrackRecordIsStoredAtTheNextLoadAndAtDestruction) {
  TrackInfoCache cache(std::filesystem::current_path() / "Mixotron.idb", true, 2048260);
  const auto first = fixturePath("tone_stereo_44k.mp3");
  const auto second = fixturePath("tone_48k.mp3");
  {
    DeckRig rig(&cache, 0);
    rig.load(0, first);
    rig.deck().play();
    rig.run(500);
    rig.deck().setCuePoint();
    const float cue = rig.deck().analyzer().trackInfo().cuePoint.load();
    EXPECT_EQ(cache.count(), 0u);
    rig.load(0, second);
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_FLOAT_EQ(cache.lookup(first.string(), std::filesystem::file_size(first)).cuePoint, cue);
  }
  const TrackInfo stored = cache.lookup(second.string(), std::filesystem::file_size(second));
  EXPECT_EQ(stored.dateStamp, 2048260);
  EXPECT_EQ(cache.count(), 2u);
}

TEST_F(DeckTest, EndTrackOnAnEmptyDeckStillEndsIt) {
  DeckRig rig;
  rig.run(10);
  rig.deck().endTrack();
  rig.run(2);
  EXPECT_EQ(rig.deck().position.load(), -1.0f);
  EXPECT_EQ(rig.deck().decoding.load(), 0);
  EXPECT_EQ(rig.deck().playing.load(), 0);
}

TEST_F(DeckTest, EndedDeckIgnoresPlayButPlaysFromACuePress) {
  DeckRig rig;
  rig.load(0, fixturePath("tone_stereo_44k.mp3"));
  rig.deck().endTrack();
  rig.run(5);
  rig.deck().play();
  rig.run(5);
  EXPECT_EQ(rig.deck().playing.load(), 0);
  rig.deck().playFromCue();
  rig.run(200);
  EXPECT_EQ(rig.deck().playing.load(), 1);
  EXPECT_GT(rig.deck().position.load(), 0.0f);
}

}  // namespace
}  // namespace mixotron
