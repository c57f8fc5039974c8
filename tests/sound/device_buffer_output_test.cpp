#include "mixer/output/level_curve.h"
#include "mixer/output/sound_failure_messages.h"
#include "mixer/output/stereo_buffer_output.h"
#include "mixer/output/surround_pair_output.h"
#include "mixer/output/surround_quad_output.h"
#include "mixer/output/twin_card_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace mixotron {
namespace {

using platform::SoundDevice;

constexpr int kRing = SoundOutput::kRingFrames;

enum class Kind { kStereo, kTwin, kPair, kQuad };
const Kind kAllKinds[] = {Kind::kStereo, Kind::kTwin, Kind::kPair, Kind::kQuad};

const char* nameOf(Kind kind) {
  switch (kind) {
    case Kind::kStereo:
      return "StereoBufferOutput";
    case Kind::kTwin:
      return "TwinCardOutput";
    case Kind::kPair:
      return "SurroundPairOutput";
    default:
      return "SurroundQuadOutput";
  }
}

// Frames whose left sample is their number and whose right sample is minus it.
std::vector<int16_t> numberedFrames(int count, int first = 1) {
  std::vector<int16_t> frames;
  for (int i = 0; i < count; ++i) {
    frames.push_back(static_cast<int16_t>(first + i));
    frames.push_back(static_cast<int16_t>(-(first + i)));
  }
  return frames;
}

// One kind on manual-clock devices (card 1 and, for the twin kind, card 2; four
// speakers for the 3D kinds, master pair in front), played by hand.
struct KindRig {
  explicit KindRig(Kind kind, int depth = +1) {
    const bool surround = kind == Kind::kPair || kind == Kind::kQuad;
    first = SoundDevice::openManualClock(surround ? 4 : 2);
    second = SoundDevice::openManualClock(2);
    switch (kind) {
      case Kind::kStereo:
        output = std::make_unique<StereoBufferOutput>(*first, fatal);
        break;
      case Kind::kTwin:
        output = std::make_unique<TwinCardOutput>(*first, *second, fatal);
        break;
      case Kind::kPair:
        output = std::make_unique<SurroundPairOutput>(*first, depth, fatal);
        break;
      case Kind::kQuad:
        output = std::make_unique<SurroundQuadOutput>(*first, depth, fatal);
        break;
    }
    output->start();
  }

  // Both cards play `frames` more frames; what card 1 (or card 2) played is kept.
  void play(int frames) {
    heard.assign(static_cast<size_t>(frames) * first->channels(), 0);
    heardOnSecond.assign(static_cast<size_t>(frames) * 2, 0);
    first->render(heard.data(), frames);
    second->render(heardOnSecond.data(), frames);
  }
  // Channel `channel` of what card 1 played last.
  std::vector<int16_t> channel(int channel) const {
    std::vector<int16_t> samples;
    for (size_t i = channel; i < heard.size(); i += first->channels()) samples.push_back(heard[i]);
    return samples;
  }

  std::string fatal;
  std::unique_ptr<SoundDevice> first;
  std::unique_ptr<SoundDevice> second;
  std::unique_ptr<DeviceBufferOutput> output;
  std::vector<int16_t> heard;
  std::vector<int16_t> heardOnSecond;
};

std::vector<int16_t> leftOf(const std::vector<int16_t>& frames) {
  std::vector<int16_t> left;
  for (size_t i = 0; i < frames.size(); i += 2) left.push_back(frames[i]);
  return left;
}

std::vector<int16_t> rightOf(const std::vector<int16_t>& frames) {
  std::vector<int16_t> right;
  for (size_t i = 1; i < frames.size(); i += 2) right.push_back(frames[i]);
  return right;
}

TEST(LevelCurveTest, IsAParabolaInHundredthsOfADecibelWithSilenceBelowTwo) {
  const int cases[][2] = {{256, 0},   {192, -375}, {128, -1500}, {64, -3375},
                          {2, -5906}, {1, -10000}, {0, -10000},  {255, 0}};
  for (const auto& c : cases) EXPECT_EQ(bufferVolumeForLevel(c[0]), c[1]) << "level " << c[0];
}

TEST(DeviceBufferOutputTest, WriteProducesTheFramesThePitchGivesAndCarriesThePhase) {
  struct Case {
    int step;
    int writes;  // of 1152 frames each
    int produced;
  };
  // 4506: 1047 a write with 810/4096 of a frame carried on, so the sixth write
  // gives 1048; a kind that dropped the phase would stop at 6 * 1047.
  const Case cases[] = {{4096, 1, 1152}, {4506, 1, 1047}, {3686, 1, 1280}, {4506, 6, 6283}};
  for (Kind kind : kAllKinds) {
    for (const Case& c : cases) {
      KindRig rig(kind);
      rig.output->step = c.step;
      std::vector<int16_t> frames = numberedFrames(1152);
      for (int i = 0; i < c.writes; ++i) rig.output->write(frames.data(), 1152);
      for (int b = 0; b < rig.output->bufferCount(); ++b) {
        EXPECT_EQ(rig.output->writeIndex(b), c.produced)
            << nameOf(kind) << " step " << c.step << " buffer " << b;
      }
      EXPECT_EQ(
          rig.output->pending(),
          (c.step * c.produced - (c.writes * 1152 * 4096 - c.produced * c.step) + 4095) / 4096)
          << nameOf(kind);
    }
  }
}

TEST(DeviceBufferOutputTest, WriteAcrossTheEndOfTheBufferGoesOnAtItsStart) {
  for (Kind kind : kAllKinds) {
    KindRig rig(kind);
    rig.play(kRing - 100);
    rig.output->poll();
    rig.output->reset();
    ASSERT_EQ(rig.output->writeIndex(0), kRing - 100) << nameOf(kind);
    std::vector<int16_t> frames = numberedFrames(300);
    rig.output->write(frames.data(), 300);
    EXPECT_EQ(rig.output->writeIndex(0), 200) << nameOf(kind);
    rig.play(300);
    EXPECT_EQ(rig.channel(0), leftOf(frames)) << nameOf(kind);
    EXPECT_EQ(rig.channel(1), rightOf(frames)) << nameOf(kind);
  }
}

// The late-write case: the device's write cursor is 500 frames past the last frame
// written. The stereo kinds drop the late 500 frames and write the other 652 at
// the cursor; the 3D kinds write all 1152 where they fall, 500 of them too late.
TEST(DeviceBufferOutputTest, LateWriteIsCutByTheStereoKindsOnly) {
  for (Kind kind : kAllKinds) {
    const bool cuts = kind == Kind::kStereo || kind == Kind::kTwin;
    KindRig rig(kind);
    std::vector<int16_t> early = numberedFrames(1000, 1);
    rig.output->write(early.data(), 1000);
    rig.play(1500);
    EXPECT_EQ(rig.output->pending(), -499) << nameOf(kind);  // -500 output frames, rounded up
    std::vector<int16_t> late = numberedFrames(1152, 2001);
    rig.output->write(late.data(), 1152);
    EXPECT_EQ(rig.output->writeIndex(0), 2152) << nameOf(kind);
    EXPECT_EQ(rig.output->pending(), 652) << nameOf(kind);

    // Heard next, either way: frames 2501.. at the cursor.
    rig.play(652);
    EXPECT_EQ(rig.channel(0), leftOf(numberedFrames(652, 2501))) << nameOf(kind);
    // One lap later the frames behind the old cursor show what was written there.
    rig.play(kRing - 1152);
    rig.play(500);
    const std::vector<int16_t> behind = rig.channel(0);
    EXPECT_EQ(behind.front(), cuts ? 0 : 2001) << nameOf(kind);
    EXPECT_EQ(behind.back(), cuts ? 0 : 2500) << nameOf(kind);
  }
}

TEST(DeviceBufferOutputTest, LateWriteAtAnotherPitchKeepsTheResamplingInStep) {
  // Cut at the cursor, the rest must come out exactly as the uncut write would
  // have produced it from there on.
  KindRig cut(Kind::kStereo);
  KindRig whole(Kind::kStereo);
  cut.output->step = whole.output->step = 4506;
  std::vector<int16_t> frames = numberedFrames(1152, 1);
  cut.output->write(frames.data(), 1152);  // 1047 frames, phase 810
  whole.output->write(frames.data(), 1152);
  cut.play(1547);  // the cursor passes the written audio by 500
  cut.output->pending();
  std::vector<int16_t> next = numberedFrames(1152, 2001);
  cut.output->write(next.data(), 1152);
  whole.output->write(next.data(), 1152);
  EXPECT_EQ(cut.output->writeIndex(0), whole.output->writeIndex(0));
  whole.play(1547);
  cut.play(whole.output->writeIndex(0) - 1547);
  whole.play(whole.output->writeIndex(0) - 1547);
  EXPECT_EQ(cut.heard, whole.heard);
}

TEST(DeviceBufferOutputTest, ResetPutsEachWriteIndexOnItsOwnBuffersWriteCursor) {
  KindRig rig(Kind::kTwin);
  std::vector<int16_t> frames = numberedFrames(4000);
  rig.output->write(frames.data(), 4000);
  std::vector<int16_t> ignored(2 * 700);
  rig.first->render(ignored.data(), 700);   // card 1 took 512 + 188 frames
  rig.second->render(ignored.data(), 300);  // card 2, on its own clock, 300
  rig.output->poll();
  rig.output->reset();
  EXPECT_EQ(rig.output->polledPlayCursor(0), 512);
  EXPECT_EQ(rig.output->writeIndex(0), 700);  // the write cursor, not the play cursor
  EXPECT_EQ(rig.output->writeIndex(1), 300);
  EXPECT_EQ(rig.output->pending(), 0);
}

TEST(DeviceBufferOutputTest, SilenceReachesUpToTheFrameBeforeTheOneBeingPlayed) {
  for (Kind kind : kAllKinds) {
    KindRig rig(kind);
    std::vector<int16_t> frames = numberedFrames(5000);
    rig.output->write(frames.data(), 5000);
    rig.play(1000);  // the last chunk taken, 512 .. 999, plays now
    rig.output->poll();
    rig.output->reset();
    rig.output->fillSilence();
    EXPECT_EQ(rig.output->writeIndex(0), 511) << nameOf(kind);
    rig.play(kRing);
    const std::vector<int16_t> lap = rig.channel(0);
    // Silent from the write cursor round to frame 510; 511 .. 999 kept their audio.
    EXPECT_EQ(lap[0], 0) << nameOf(kind);
    EXPECT_EQ(lap[kRing - 1000 + 510], 0) << nameOf(kind);
    EXPECT_EQ(lap[kRing - 1000 + 511], 512) << nameOf(kind);
    rig.output->fillSilence();  // nothing left to silence: a cheap repeat
    EXPECT_EQ(rig.output->writeIndex(0), 511) << nameOf(kind);
  }
}

// Which device channel carries which channel of the deck, at which of its levels.
TEST(DeviceBufferOutputTest, EachKindRoutesChannelsAndLevelsToItsOwnDeviceChannels) {
  constexpr int16_t kLeft = 10000;
  constexpr int16_t kRight = -20000;
  const double master = std::pow(10.0, bufferVolumeForLevel(128) / 2000.0);
  const double cue = std::pow(10.0, bufferVolumeForLevel(192) / 2000.0);
  struct Case {
    Kind kind;
    int depth;
    // Expected gain of left and right on card 1's channels 0..3, then card 2's 0..1.
    double left[6];
    double right[6];
  };
  const Case cases[] = {
      {Kind::kStereo, 1, {master, 0, 0, 0, 0, 0}, {0, master, 0, 0, 0, 0}},
      {Kind::kTwin, 1, {master, 0, 0, 0, cue, 0}, {0, master, 0, 0, 0, cue}},
      {Kind::kPair, 1, {master, 0, 0, 0, 0, 0}, {0, master, 0, 0, 0, 0}},
      {Kind::kPair, -1, {0, 0, master, 0, 0, 0}, {0, 0, 0, master, 0, 0}},
      {Kind::kQuad, 1, {master, 0, cue, 0, 0, 0}, {0, master, 0, cue, 0, 0}},
      {Kind::kQuad, -1, {cue, 0, master, 0, 0, 0}, {0, cue, 0, master, 0, 0}},
  };
  for (const Case& c : cases) {
    KindRig rig(c.kind, c.depth);
    std::vector<int16_t> frames;
    for (int i = 0; i < 100; ++i) frames.insert(frames.end(), {kLeft, kRight});
    rig.output->write(frames.data(), 100);
    rig.output->setVolume(128);
    rig.output->setCueVolume(192);
    rig.play(1);
    for (int channel = 0; channel < 6; ++channel) {
      const bool onSecond = channel >= 4;
      const int16_t heard =
          onSecond ? rig.heardOnSecond[channel - 4]
                   : (channel < rig.first->channels() ? rig.heard[channel] : int16_t{0});
      const double expected = kLeft * c.left[channel] + kRight * c.right[channel];
      EXPECT_NEAR(heard, expected, 1.0)
          << nameOf(c.kind) << " depth " << c.depth << " channel " << channel;
    }
  }
}

TEST(DeviceBufferOutputTest, BufferThatCannotBeMadeStopsTheKindWithTheDriverMessage) {
  // A stereo device has no rear speakers: a left buffer behind the listener fails,
  // and the 3D kinds create nothing after their first failure.
  {
    auto device = SoundDevice::openManualClock(2);
    std::string fatal;
    SurroundPairOutput pair(*device, -1, fatal);
    EXPECT_EQ(fatal, kSoundDriverErrorMessage);
    EXPECT_EQ(device->bufferCount(), 0);
    fatal.clear();
    EXPECT_FALSE(pair.start());
    EXPECT_EQ(fatal, kSoundDriverErrorMessage);
  }
  {
    auto device = SoundDevice::openManualClock(2);
    std::string fatal;
    SurroundQuadOutput quad(*device, +1, fatal);  // master pair in front: fine
    EXPECT_EQ(fatal, kSoundDriverErrorMessage);
    EXPECT_EQ(device->bufferCount(), 2);
  }
  {
    // The twin kind still makes card 2's buffer when card 1 has no room left.
    auto card1 = SoundDevice::openManualClock(2);
    auto card2 = SoundDevice::openManualClock(2);
    while (card1->createBuffer(kRing, 2, 0)) {
    }
    std::string fatal;
    TwinCardOutput twin(*card1, *card2, fatal);
    EXPECT_EQ(fatal, kSoundDriverErrorMessage);
    EXPECT_EQ(card2->bufferCount(), 1);
    std::vector<int16_t> frames = numberedFrames(100);
    twin.write(frames.data(), 100);  // nothing can be written, but time goes on
    EXPECT_EQ(twin.writeIndex(1), 100);
  }
}

}  // namespace
}  // namespace mixotron
