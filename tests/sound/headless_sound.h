#pragma once

#include "platform/sound_device.h"
#include "tests/support/isolated_test.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mixotron::testing {

// Real sound devices without a sound card. SDL plays through its `disk` driver
// (paced in real time; unlike `dummy` it opens several devices at once, which the
// two-card set-ups need), and ALSA reads an asound.conf written in the test's
// folder that maps `default` and every `plughw:n` to a `file` plugin in front of
// the null sink, so what each card plays lands in default.raw or card<n>.raw there.
class HeadlessSoundTest : public IsolatedTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Rewrites the ALSA configuration with `cards` cards present (plughw:0 ..) and
  // the system's default device or not; SetUp gives two cards and the default.
  void writeAlsaConfiguration(int cards, bool systemDefault = true);
  std::filesystem::path cardCapture(int card) const {
    return tempDir() / ("card" + std::to_string(card) + ".raw");
  }
  std::filesystem::path defaultCapture() const { return tempDir() / "default.raw"; }
};

// Records what a sound device plays, from when `record` is called until `stop`,
// into memory allocated beforehand (the sound thread must not allocate).
class CaptureListener : public platform::SoundDevice::PlaybackListener {
 public:
  explicit CaptureListener(int maxFrames = 44100 * 3, int channels = 4)
      : samples_(static_cast<size_t>(maxFrames) * static_cast<size_t>(channels)) {}

  void played(const int16_t* samples, int frames, int channels) override;
  void record() { recording_.store(true, std::memory_order_release); }
  void stop() { recording_.store(false, std::memory_order_release); }

  // What was recorded, interleaved; `channels()` wide. Call after stop.
  std::vector<int16_t> samples() const;
  int channels() const { return channels_.load(std::memory_order_acquire); }
  int frames() const { return static_cast<int>(filled_.load(std::memory_order_acquire)); }

 private:
  std::vector<int16_t> samples_;
  std::atomic<size_t> filled_{0};  // frames
  std::atomic<int> channels_{0};
  std::atomic<bool> recording_{false};
};

// Amplitude of the sine at `frequency` Hz in one channel of interleaved audio,
// over `frames` frames from `first` (a Hann-windowed Goertzel filter: a pure tone
// of amplitude A reads as A, a tone 40 Hz away reads as nearly nothing).
double toneAmplitude(const std::vector<int16_t>& samples, int channels, int channel, size_t first,
                     size_t frames, double frequency);

// The 16-bit stereo frames in a raw capture file, cut to whole frames.
std::vector<int16_t> readRawFrames(const std::filesystem::path& path, int channels = 2);

// Waits in real time until `done` holds or `seconds` have passed.
template <typename Condition>
bool waitFor(Condition done, double seconds = 5.0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

inline void sleepSeconds(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace mixotron::testing
