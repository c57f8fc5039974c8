#include "mixer/deck/time_stretcher.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace mixotron {

namespace {

using RubberBand::RubberBandStretcher;

constexpr float kSampleScale = 32768.0f;

int16_t toSample(float value) {
  const float scaled = std::nearbyint(value * kSampleScale);
  return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

// Rubber Band's finer engine with its short window: about the cost of the faster
// engine, but the faster one shifts down a few cents flat (a 440 Hz tone at +8 %
// comes out near 441 Hz), where this one is exact; its delay is short too. No
// threads of its own: it runs on the engine thread.
class RubberBandTimeStretcher : public TimeStretcher {
 public:
  RubberBandTimeStretcher()
      : stretcher_(44100, 2,
                   RubberBandStretcher::OptionProcessRealTime |
                       RubberBandStretcher::OptionEngineFiner |
                       RubberBandStretcher::OptionWindowShort |
                       RubberBandStretcher::OptionThreadingNever),
        left_(kBufferFrames),
        right_(kBufferFrames) {
    // Nothing more is allocated while no process call passes more than this
    // (tests/deck/key_lock_allocation_test.cpp counts).
    stretcher_.setMaxProcessSize(kMaxProcessFrames);
    growBuffersForEveryScale();
  }

  void setPitchScale(double scale) override { stretcher_.setPitchScale(scale); }
  void reset() override { stretcher_.reset(); }
  int startPad() const override { return static_cast<int>(stretcher_.getPreferredStartPad()); }
  int startDelay() const override { return static_cast<int>(stretcher_.getStartDelay()); }

  void process(const int16_t* frames, int count) override {
    count = std::min(count, kMaxProcessFrames);
    for (int i = 0; i < count; ++i) {
      left_[i] = static_cast<float>(frames[2 * i]) / kSampleScale;
      right_[i] = static_cast<float>(frames[2 * i + 1]) / kSampleScale;
    }
    const float* channels[2] = {left_.data(), right_.data()};
    stretcher_.process(channels, static_cast<size_t>(count), false);
  }

  int available() const override { return std::max(0, stretcher_.available()); }

  int retrieve(int16_t* frames, int count) override {
    int taken = 0;
    while (taken < count) {
      // Never more than is ready: the library complains of a short read.
      const int piece = std::min({count - taken, kBufferFrames, available()});
      if (piece <= 0) break;
      float* channels[2] = {left_.data(), right_.data()};
      const int got = static_cast<int>(stretcher_.retrieve(channels, static_cast<size_t>(piece)));
      for (int i = 0; i < got; ++i) {
        frames[2 * (taken + i)] = toSample(left_[i]);
        frames[2 * (taken + i) + 1] = toSample(right_[i]);
      }
      taken += got;
      if (got < piece) break;
    }
    return taken;
  }

 private:
  static constexpr int kBufferFrames = 4096;
  // Beyond the pitch fader's reach (4096/4506 .. 4096/3686) on both sides.
  static constexpr double kScaleExtremes[2] = {0.85, 1.2};

  // The library's resampler grows its buffers the first time a scale needs more
  // room, inside process(): run the largest and smallest scales once here, so the
  // engine thread never meets that growth.
  void growBuffersForEveryScale() {
    std::vector<int16_t> frames(static_cast<size_t>(kMaxProcessFrames) * 2);
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<int16_t>((i * 7919) % 2001 - 1000);
    std::vector<int16_t> out(static_cast<size_t>(kBufferFrames) * 2);
    for (double scale : kScaleExtremes) {
      stretcher_.setPitchScale(scale);
      for (int block = 0; block < 16; ++block) {
        process(frames.data(), kMaxProcessFrames);
        retrieve(out.data(), kBufferFrames);
      }
    }
    stretcher_.reset();
    stretcher_.setPitchScale(1.0);
  }

  RubberBandStretcher stretcher_;
  std::vector<float> left_;   // one channel of a piece on its way in or out
  std::vector<float> right_;
};

}  // namespace

std::unique_ptr<TimeStretcher> makeTimeStretcher() {
  return std::make_unique<RubberBandTimeStretcher>();
}

}  // namespace mixotron
