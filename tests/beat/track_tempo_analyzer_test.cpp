#include "mixer/deck/track_tempo_analyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace mixotron {
namespace {

constexpr int kRate = 44100;
constexpr int kBlockFrames = 1152;

enum class Hit { kick, snare, hat, chord, bass };

struct Note {
  double seconds;
  Hit hit;
};

// A small drum machine: stereo 16-bit audio of `seconds` with each note mixed in.
// A kick is a falling 90-to-45 Hz sweep, a snare a burst of noise over a 200 Hz
// tone, a hat a short burst of high noise, a chord three piano-like partials, a
// bass a 55 Hz synth note with its octave, under the kick as in a mix.
class Drums {
 public:
  explicit Drums(double seconds) : audio_(static_cast<size_t>(seconds * kRate), 0.0) {}

  void add(const Note& note) {
    const size_t start = static_cast<size_t>(note.seconds * kRate);
    const double length = note.hit == Hit::hat     ? 0.03
                          : note.hit == Hit::chord ? 0.4
                          : note.hit == Hit::bass  ? 0.2
                                                   : 0.15;
    for (size_t i = 0; i < static_cast<size_t>(length * kRate); ++i) {
      if (start + i >= audio_.size()) break;
      const double t = static_cast<double>(i) / kRate;
      audio_[start + i] += sample(note.hit, t);
    }
  }

  // 16-bit stereo, the same on both channels.
  std::vector<int16_t> pcm() const {
    std::vector<int16_t> out(audio_.size() * 2);
    for (size_t i = 0; i < audio_.size(); ++i) {
      const double value = std::clamp(audio_[i], -1.0, 1.0) * 30000.0;
      out[2 * i] = out[2 * i + 1] = static_cast<int16_t>(value);
    }
    return out;
  }

 private:
  double noise() {
    seed_ = seed_ * 1103515245u + 12345u;
    return static_cast<double>(seed_ >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
  }

  double sample(Hit hit, double t) {
    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    switch (hit) {
      case Hit::kick:
        return 0.8 * std::exp(-t / 0.06) * std::sin(kTwoPi * (90.0 * t - 150.0 * t * t));
      case Hit::snare:
        return 0.5 * std::exp(-t / 0.05) * (0.6 * noise() + 0.4 * std::sin(kTwoPi * 200.0 * t));
      case Hit::hat:
        return 0.15 * std::exp(-t / 0.01) * noise();
      case Hit::chord:
        return 0.12 * std::exp(-t / 0.2) *
               (std::sin(kTwoPi * 262.0 * t) + std::sin(kTwoPi * 330.0 * t) +
                std::sin(kTwoPi * 392.0 * t));
      case Hit::bass:
        return 0.35 * std::min(1.0, t / 0.002) * std::exp(-t / 0.15) *
               (std::sin(kTwoPi * 55.0 * t) + 0.4 * std::sin(kTwoPi * 110.0 * t));
    }
    return 0.0;
  }

  std::vector<double> audio_;
  uint32_t seed_ = 2024;
};

TrackTempoAnalyzer::Result analyse(TrackTempoAnalyzer& analyzer, const std::vector<int16_t>& pcm,
                                   TempoRange range = {}) {
  analyzer.begin();
  const size_t frames = pcm.size() / 2;
  for (size_t at = 0; at + kBlockFrames <= frames; at += kBlockFrames) {
    analyzer.addBlock(pcm.data() + 2 * at, kBlockFrames);
  }
  return analyzer.finish(range, frames);
}

struct Rhythm {
  std::string name;
  double bpm;
  // Notes of one bar, in beats from its start.
  std::vector<std::pair<double, Hit>> bar;
  int beatsPerBar;
};

// `seconds` of the rhythm after `lead` seconds of silence.
std::vector<int16_t> play(const Rhythm& rhythm, double seconds, double lead = 0.0) {
  Drums drums(lead + seconds);
  const double beat = 60.0 / rhythm.bpm;
  for (int bar = 0; (bar * rhythm.beatsPerBar) * beat < seconds; ++bar) {
    for (const auto& [at, hit] : rhythm.bar) {
      const double when = (bar * rhythm.beatsPerBar + at) * beat;
      if (when < seconds) drums.add({lead + when, hit});
    }
  }
  return drums.pcm();
}

Rhythm steadyKick(double bpm) {
  return {"kick at " + std::to_string(bpm), bpm, {{0.0, Hit::kick}}, 1};
}

// One analyser for the whole program: it holds buffers for twenty minutes.
TrackTempoAnalyzer& sharedAnalyzer() {
  static TrackTempoAnalyzer analyzer;
  return analyzer;
}

TEST(TrackTempoAnalyzerTest, FindsTheTempoOfRhythmsOfManyKinds) {
  constexpr double kThird = 2.0 / 3.0;
  const std::vector<Rhythm> rhythms = {
      steadyKick(70.0),
      steadyKick(120.0),
      steadyKick(128.0),
      steadyKick(174.0),
      // Rock at 100 with its hats swung: eighths pulled to the last third.
      {"swung",
       100.0,
       {{0, Hit::kick}, {0, Hit::hat}, {kThird, Hit::hat}, {1, Hit::snare}, {1, Hit::hat},
        {1 + kThird, Hit::hat}, {2, Hit::kick}, {2, Hit::hat}, {2 + kThird, Hit::hat},
        {3, Hit::snare}, {3, Hit::hat}, {3 + kThird, Hit::hat}},
       4},
      // A waltz: the bass on one, the chord on two and three.
      {"waltz", 150.0, {{0, Hit::kick}, {1, Hit::chord}, {2, Hit::chord}}, 3},
      // Drum and bass: kick on one and the and of three, snare on two and four.
      {"drum and bass",
       174.0,
       {{0, Hit::kick}, {1, Hit::snare}, {2.5, Hit::kick}, {3, Hit::snare}},
       4},
  };
  for (const Rhythm& rhythm : rhythms) {
    SCOPED_TRACE(rhythm.name);
    const auto result = analyse(sharedAnalyzer(), play(rhythm, 30.0));
    ASSERT_TRUE(result.found);
    EXPECT_NEAR(result.bpm, rhythm.bpm, 0.05);
    EXPECT_GT(result.confidence, 0.5);
    EXPECT_NEAR(result.seconds, 30.0, 0.03);
  }
}

// House and trance: a kick on every beat, a loud bass note and a hat on every
// off-beat. Kick and bass alike fill the eighths of the low bands, so the
// onsets repeat at three half-beats about as well as at two; the tempo is the
// kick's, not two thirds or a third of it. Where the tempo is sure, the first
// beat is the first kick, not the off-beat after it. Fast, the kick and the
// bass ring into each other and the tempo is shown but left unsure.
TEST(TrackTempoAnalyzerTest, OffBeatBassLeavesTheBeatOnTheKick) {
  constexpr double kLead = 0.5;  // seconds of silence before the first kick
  struct Case {
    double bpm;
    bool sure;
  };
  for (const Case& c : {Case{126.5, true}, Case{111.1, true}, Case{181.25, false}}) {
    SCOPED_TRACE(c.bpm);
    const Rhythm offBeat = {"off-beat bass",
                            c.bpm,
                            {{0, Hit::kick}, {0.5, Hit::bass}, {0.5, Hit::hat},
                             {1, Hit::kick}, {1.5, Hit::bass}, {1.5, Hit::hat}},
                            2};
    const auto result = analyse(sharedAnalyzer(), play(offBeat, 30.0, kLead));
    EXPECT_NEAR(result.bpm, c.bpm, 0.05);
    if (c.sure) {
      EXPECT_TRUE(result.found);
      EXPECT_NEAR(result.firstBeatSeconds, kLead, 0.01);
    }
  }
}

TEST(TrackTempoAnalyzerTest, FirstBeatIsWhereTheMusicStarts) {
  const Rhythm rhythm = {"rock",
                         124.0,
                         {{0, Hit::kick}, {0.5, Hit::hat}, {1, Hit::snare}, {1.5, Hit::hat},
                          {2, Hit::kick}, {2.5, Hit::hat}, {3, Hit::snare}, {3.5, Hit::hat}},
                         4};
  for (const double lead : {0.0, 1.0, 2.37}) {
    SCOPED_TRACE(lead);
    const std::vector<int16_t> pcm = play(rhythm, 25.0, lead);
    const auto result = analyse(sharedAnalyzer(), pcm);
    ASSERT_TRUE(result.found);
    EXPECT_NEAR(result.firstBeatSeconds, lead, 0.01);
    const double frames = static_cast<double>(pcm.size() / 2);
    EXPECT_NEAR(result.firstBeatPosition, lead * kRate / frames, 0.01 * kRate / frames);
  }
}

TEST(TrackTempoAnalyzerTest, FoldsTheTempoIntoTheRangeAsked) {
  const auto pcm = play(steadyKick(174.0), 20.0);
  EXPECT_NEAR(analyse(sharedAnalyzer(), pcm, TempoRange{70}).bpm, 87.0, 0.05);
  EXPECT_NEAR(analyse(sharedAnalyzer(), pcm, TempoRange{90}).bpm, 174.0, 0.05);
}

TEST(TrackTempoAnalyzerTest, NoTempoInSilenceOrInTooShortAClip) {
  struct Case {
    const char* name;
    std::vector<int16_t> pcm;
  };
  const std::vector<Case> cases = {
      {"silence", std::vector<int16_t>(static_cast<size_t>(20 * kRate) * 2, 0)},
      {"two seconds", play(steadyKick(120.0), 2.0)},
      {"nothing at all", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = analyse(sharedAnalyzer(), c.pcm);
    EXPECT_TRUE(result.opened);
    EXPECT_FALSE(result.found);
    EXPECT_EQ(result.bpm, 0.0f);
  }
}

// Onsets at random times: hits with no period between them.
std::vector<int16_t> scattered(double seconds, uint32_t seed) {
  Drums drums(seconds);
  for (double at = 0.0; at < seconds;) {
    seed = seed * 1103515245u + 12345u;
    const double share = static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
    const Hit hits[] = {Hit::kick, Hit::snare, Hit::chord};
    const Hit hit = hits[(seed >> 4) % 3];
    const double gap = 0.12 + 0.6 * share;
    drums.add({at, hit});
    at += gap;
  }
  return drums.pcm();
}

// A pad: chords that swell and fade into each other at no steady step.
std::vector<int16_t> pad(double seconds) {
  std::vector<int16_t> out(static_cast<size_t>(seconds * kRate) * 2);
  for (size_t i = 0; i < out.size() / 2; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double swell =
        0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * 0.13 * t + 2.0 * std::sin(0.31 * t));
    const double tone = std::sin(2.0 * std::numbers::pi * 220.0 * t) +
                        std::sin(2.0 * std::numbers::pi * 277.0 * t) +
                        std::sin(2.0 * std::numbers::pi * 330.0 * t * (1.0 + 0.002 * std::sin(t)));
    out[2 * i] = out[2 * i + 1] = static_cast<int16_t>(6000.0 * swell * tone);
  }
  return out;
}

TEST(TrackTempoAnalyzerTest, ConfidenceIsHighOnlyWhereTheBeatIsClear) {
  struct Case {
    const char* name;
    std::vector<int16_t> pcm;
    bool clear;
  };
  const Rhythm rock = {"rock",
                       124.0,
                       {{0, Hit::kick}, {0.5, Hit::hat}, {1, Hit::snare}, {1.5, Hit::hat},
                        {2, Hit::kick}, {2.5, Hit::hat}, {3, Hit::snare}, {3.5, Hit::hat}},
                       4};
  const std::vector<Case> cases = {
      {"steady kick", play(steadyKick(128.0), 20.0), true},
      {"rock", play(rock, 20.0), true},
      {"hits at random times", scattered(20.0, 7), false},
      {"other random hits", scattered(20.0, 1234), false},
      {"a pad", pad(20.0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = analyse(sharedAnalyzer(), c.pcm);
    ASSERT_TRUE(result.opened);
    if (c.clear) {
      EXPECT_GT(result.confidence, 0.8);
    } else {
      EXPECT_LT(result.confidence, TrackTempoAnalyzer::kStoredConfidence);
    }
    // Stored exactly when sure enough.
    EXPECT_EQ(result.found, result.confidence >= TrackTempoAnalyzer::kStoredConfidence);
  }
}

TEST(TrackTempoAnalyzerTest, AnUnsureTempoIsShownButNotStored) {
  const auto unsure = analyse(sharedAnalyzer(), scattered(20.0, 7));
  ASSERT_FALSE(unsure.found);
  EXPECT_GT(unsure.bpm, 0.0f);  // the best guess, for the analysis tool to show

  // The record stays as a deck left it: its own detector measures the track.
  TrackInfo played{};
  played.sizeKey = 1000;
  played.bpm = 97.5f;
  played.bpmConfidence = 40;
  played.peakMax = 1;
  TrackInfo after = played;
  TrackTempoAnalyzer::fill(unsure, after);
  EXPECT_EQ(after, played);
}

TEST(TrackTempoAnalyzerTest, AnalyserServesTrackAfterTrack) {
  // Nothing of a long track may linger into a short one after it.
  TrackTempoAnalyzer& analyzer = sharedAnalyzer();
  analyse(analyzer, play(steadyKick(90.0), 60.0));
  const auto result = analyse(analyzer, play(steadyKick(140.0), 15.0));
  ASSERT_TRUE(result.found);
  EXPECT_NEAR(result.bpm, 140.0, 0.05);
  EXPECT_NEAR(result.seconds, 15.0, 0.03);
}

}  // namespace
}  // namespace mixotron
