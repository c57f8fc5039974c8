// The outputs' pitch: THD+N of a 1 kHz sine played at pitch 4300 (+5 %) and 3900
// (-4.8 %), measured on what the output writes, in the interpolated mode beside
// the whole-frame mode and beside `sox speed` on the same input; then the
// processor time of the resampling for two decks (the real write path of an
// output, many blocks of 1152 frames) as a share of one core.
// Usage: pitch_quality_bench [seconds of audio for the timing, default 120]
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "bench/command_timing.h"
#include "mixer/output/sinc_interpolator.h"
#include "mixer/output/virtual_clock_output.h"
#include "tests/output/sine_residual.h"

namespace {

using mixotron::SoundOutput;
using mixotron::VirtualClockOutput;

constexpr int kRate = 44100;
constexpr int kBlock = 1152;
constexpr double kToneHz = 1000.0;
// Full scale: the sine's peaks are the largest 16-bit sample.
constexpr double kAmplitude = 32767.0;
constexpr int kInputFrames = 4 * kRate;
constexpr size_t kSkipFrames = 4096;     // the start, where a filter fills up
constexpr size_t kMeasuredFrames = 2 * kRate;

std::vector<int16_t> sineFrames() {
  std::vector<int16_t> frames;
  for (int n = 0; n < kInputFrames; ++n) {
    const auto sample = static_cast<int16_t>(
        std::lround(kAmplitude * std::sin(2.0 * std::numbers::pi * kToneHz * n / kRate)));
    frames.push_back(sample);
    frames.push_back(sample);
  }
  return frames;
}

// What an output writes for `frames` at `step`, in blocks as a deck sends them.
std::vector<int16_t> outputOf(const std::vector<int16_t>& frames, int step, bool interpolated) {
  VirtualClockOutput output(frames.size());
  output.setInterpolated(interpolated);
  output.step = step;
  const int count = static_cast<int>(frames.size() / 2);
  for (int at = 0; at < count; at += kBlock) {
    output.write(frames.data() + 2 * at, std::min(kBlock, count - at));
  }
  output.advance(output.writeIndex());
  return output.played();
}

double thdPlusNoiseDb(const std::vector<int16_t>& frames, double toneHz) {
  std::vector<double> left = mixotron::testing::channelOf(frames, 0, kSkipFrames);
  if (left.size() < kMeasuredFrames) return NAN;
  left.resize(kMeasuredFrames);
  return mixotron::testing::refinedSineResidualDb(left, toneHz / kRate, 1e-5);
}

// ---- WAV files for sox ----

void putLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

bool writeWav(const std::filesystem::path& path, const std::vector<int16_t>& frames) {
  const auto dataBytes = static_cast<uint32_t>(frames.size() * 2);
  std::string out = "RIFF";
  putLe(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  putLe(out, 16, 4);
  putLe(out, 1, 2);  // PCM
  putLe(out, 2, 2);
  putLe(out, kRate, 4);
  putLe(out, kRate * 4, 4);
  putLe(out, 4, 2);
  putLe(out, 16, 2);
  out += "data";
  putLe(out, dataBytes, 4);
  out.append(reinterpret_cast<const char*>(frames.data()), dataBytes);
  std::ofstream file(path, std::ios::binary);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

uint32_t getLe(const std::string& in, size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    value |= static_cast<uint32_t>(static_cast<uint8_t>(in[at + i])) << (8 * i);
  }
  return value;
}

// The samples of a 16-bit stereo WAV file, by its chunks; empty when it is not one.
std::vector<int16_t> readWav(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (in.size() < 12 || in.compare(0, 4, "RIFF") != 0 || in.compare(8, 4, "WAVE") != 0) return {};
  size_t at = 12;
  bool stereo16 = false;
  while (at + 8 <= in.size()) {
    const std::string id = in.substr(at, 4);
    const uint32_t size = getLe(in, at + 4, 4);
    const size_t body = at + 8;
    if (id == "fmt " && body + 16 <= in.size()) {
      stereo16 = getLe(in, body + 2, 2) == 2 && getLe(in, body + 14, 2) == 16;
    } else if (id == "data" && stereo16) {
      const size_t bytes = std::min<size_t>(size, in.size() - body) / 4 * 4;
      std::vector<int16_t> samples(bytes / 2);
      std::memcpy(samples.data(), in.data() + body, bytes);
      return samples;
    }
    at = body + size + (size & 1);
  }
  return {};
}

// `sox speed` on the same input: the peer's output, or empty without sox. No
// dither (-D), as our outputs write plain rounded samples.
std::vector<int16_t> soxOutputOf(const std::filesystem::path& folder,
                                 const std::vector<int16_t>& frames, int step) {
  const std::filesystem::path in = folder / "in.wav";
  const std::filesystem::path out = folder / "out.wav";
  if (!writeWav(in, frames)) return {};
  char factor[32];
  std::snprintf(factor, sizeof factor, "%.10f",
                static_cast<double>(step) / SoundOutput::kPitchUnit);
  const std::string command = "sox -D " + mixotron::bench::shellQuoted(in.string()) + " " +
                              mixotron::bench::shellQuoted(out.string()) + " speed " + factor +
                              " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  return readWav(out);
}

// ---- Processor time ----

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Two decks' outputs at pitches 4300 and 3900 fed `seconds` of audio each, as
// the engine feeds them; the share of one core that took.
double resamplingCorePercent(bool interpolated, int seconds, int step0, int step1) {
  VirtualClockOutput outputs[2];
  outputs[0].step = step0;
  outputs[1].step = step1;
  std::vector<int16_t> block(2 * kBlock);
  uint32_t state = 1;
  for (int16_t& sample : block) {
    state = state * 1664525u + 1013904223u;
    sample = static_cast<int16_t>(state >> 16);
  }
  for (VirtualClockOutput& output : outputs) output.setInterpolated(interpolated);
  const long blocks = static_cast<long>(seconds) * kRate / kBlock;
  const double start = threadSeconds();
  for (long b = 0; b < blocks; ++b) {
    // The ring is written round and round; the device's side is not timed.
    for (VirtualClockOutput& output : outputs) output.write(block.data(), kBlock);
  }
  const double used = threadSeconds() - start;
  const double played = static_cast<double>(blocks) * kBlock / kRate;
  return 100.0 * used / played;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
  const std::vector<int16_t> input = sineFrames();
  char folderTemplate[] = "/tmp/pitch-bench-XXXXXX";
  const char* folder = mkdtemp(folderTemplate);
  if (!folder) return 1;

  std::printf("THD+N of a %.0f Hz sine at full scale (peak %d), %zu frames measured\n",
              kToneHz, static_cast<int>(kAmplitude), kMeasuredFrames);
  std::printf("  input itself (16-bit):            %7.1f dB\n",
              thdPlusNoiseDb(input, kToneHz));
  constexpr int kLag = mixotron::SincInterpolator::kDelayFrames;
  std::printf("  interpolation lag: %d frames (%.2f ms)\n", kLag, 1000.0 * kLag / kRate);
  bool soxMissing = false;
  for (int step : {4300, 3900}) {
    const double tone = kToneHz * step / SoundOutput::kPitchUnit;
    const double ours = thdPlusNoiseDb(outputOf(input, step, true), tone);
    const double whole = thdPlusNoiseDb(outputOf(input, step, false), tone);
    const std::vector<int16_t> sox = soxOutputOf(folder, input, step);
    const double peer = sox.empty() ? NAN : thdPlusNoiseDb(sox, tone);
    soxMissing = soxMissing || sox.empty();
    std::printf("pitch %d (%+.2f %%):\n", step, 100.0 * (step - 4096) / 4096.0);
    std::printf("  interpolated (ours):              %7.1f dB\n", ours);
    std::printf("  whole frames (setting 0):         %7.1f dB\n", whole);
    std::printf("  sox speed %.6f (-D):           %7.1f dB\n",
                static_cast<double>(step) / SoundOutput::kPitchUnit, peer);
    std::printf("  ours against sox:                 %+7.1f dB\n", ours - peer);
  }
  std::filesystem::remove_all(folder);

  std::printf("Resampling processor time, two decks (4300 and 3900), %d s of audio each:\n",
              seconds);
  const double interpolated = resamplingCorePercent(true, seconds, 4300, 3900);
  const double whole = resamplingCorePercent(false, seconds, 4300, 3900);
  const double normal = resamplingCorePercent(true, seconds, 4096, 4096);
  std::printf("  interpolated:                     %7.3f %% of one core\n", interpolated);
  std::printf("  whole frames:                     %7.3f %% of one core\n", whole);
  std::printf("  at normal speed (copied):         %7.3f %% of one core\n", normal);
  std::printf("  interpolated / whole frames:      %7.2f\n", interpolated / whole);
  if (soxMissing) std::printf("(sox was not found: its figures are missing)\n");
  return 0;
}
