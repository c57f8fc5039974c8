#include "tests/sound/headless_sound.h"

#include "platform/pcm_device.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <numbers>

namespace mixotron::testing {

namespace {

}  // namespace

void HeadlessSoundTest::SetUp() {
  IsolatedTest::SetUp();
  setEnvironment("SDL_AUDIODRIVER", "disk");
  setEnvironment("SDL_DISKAUDIOFILE", (tempDir() / "sdl.raw").string());
  // The cards here are null sinks behind file captures: they have no clock.
  setEnvironment(platform::PcmDevice::kSystemClockTestVariable, "1");
  writeAlsaConfiguration(2);
}

void HeadlessSoundTest::TearDown() {
  // ALSA keeps the configuration it read for the whole process; the next test in
  // this process brings its own.
  snd_config_update_free_global();
  IsolatedTest::TearDown();
}

void HeadlessSoundTest::writeAlsaConfiguration(int cards, bool systemDefault) {
  const std::filesystem::path file = tempDir() / "asound.conf";
  std::ofstream out(file, std::ios::trunc);
  out << "pcm.null { type null }\n";
  // The machine's cards: null sinks named card0, card1, ...
  for (int card = 0; card < cards; ++card) out << "pcm.card" << card << " { type null }\n";
  if (systemDefault) {
    out << "pcm.!default {\n"
        << "  type file\n  slave.pcm \"null\"\n  format \"raw\"\n"
        << "  file \"" << defaultCapture().string() << "\"\n}\n";
  }
  out << "pcm.!plughw {\n"
      << "  @args [ CARD DEV SUBDEV ]\n"
      << "  @args.CARD { type string }\n"
      << "  @args.DEV { type integer default 0 }\n"
      << "  @args.SUBDEV { type integer default -1 }\n"
      << "  type file\n  format \"raw\"\n"
      << "  slave.pcm { @func concat strings [ \"card\" $CARD ] }\n"
      << "  file { @func concat strings [ \"" << (tempDir() / "card").string()
      << "\" $CARD \".raw\" ] }\n}\n";
  out.close();
  snd_config_update_free_global();
  setEnvironment("ALSA_CONFIG_PATH", file.string());
}

void CaptureListener::played(const int16_t* samples, int frames, int channels) {
  if (!recording_.load(std::memory_order_acquire)) return;
  channels_.store(channels, std::memory_order_relaxed);
  const size_t filled = filled_.load(std::memory_order_relaxed);
  const size_t room = samples_.size() / static_cast<size_t>(channels) - filled;
  const size_t taken = std::min(room, static_cast<size_t>(frames));
  std::copy_n(samples, taken * static_cast<size_t>(channels),
              samples_.begin() + static_cast<ptrdiff_t>(filled * static_cast<size_t>(channels)));
  filled_.store(filled + taken, std::memory_order_release);
}

std::vector<int16_t> CaptureListener::samples() const {
  const size_t count = static_cast<size_t>(frames()) * static_cast<size_t>(channels());
  return std::vector<int16_t>(samples_.begin(), samples_.begin() + static_cast<ptrdiff_t>(count));
}

double toneAmplitude(const std::vector<int16_t>& samples, int channels, int channel, size_t first,
                     size_t frames, double frequency) {
  const double omega = 2.0 * std::numbers::pi * frequency / 44100.0;
  double real = 0.0;
  double imaginary = 0.0;
  double windowSum = 0.0;
  for (size_t i = 0; i < frames; ++i) {
    const size_t at = (first + i) * static_cast<size_t>(channels) + static_cast<size_t>(channel);
    if (at >= samples.size()) break;
    const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                               static_cast<double>(frames));
    const double value = samples[at] * window;
    real += value * std::cos(omega * static_cast<double>(i));
    imaginary -= value * std::sin(omega * static_cast<double>(i));
    windowSum += window;
  }
  return windowSum == 0.0 ? 0.0 : 2.0 * std::hypot(real, imaginary) / windowSum;
}

std::vector<int16_t> readRawFrames(const std::filesystem::path& path, int channels) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(channels);
  std::vector<int16_t> samples(bytes.size() / frameBytes * static_cast<size_t>(channels));
  // An empty capture has no buffers at all, and memcpy must not be given null.
  if (!samples.empty()) {
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
  }
  return samples;
}

}  // namespace mixotron::testing
