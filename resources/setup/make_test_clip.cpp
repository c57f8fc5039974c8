// Makes the configuration tool's test sound and writes it as C++ source that
// defines TestClip's samples (setup/test_clip.h); the build compiles that source
// into the program. This file is the sound's source: change the chime here.
//
//   make_test_clip <output.cpp> [<preview.wav>]
//
// The sound is a short chime of four bell notes rising over a major chord, the
// first on the left, the second on the right, the third on the left again and the
// last in the middle, so that whoever tests a card hears at once whether both
// speakers play and which is which. Everything is computed, nothing random, so
// every build embeds the same samples.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 66650;  // the clip's length, about 1.51 s
constexpr int kFrameRate = 44100;
constexpr double kPi = std::numbers::pi;

struct Note {
  double start;      // seconds
  double frequency;  // Hz of the lowest partial
  double pan;        // 0 left .. 1 right
  double loudness;
};

// G5, B5, D6 and G6: a G major chord climbing an octave.
constexpr std::array<Note, 4> kNotes = {{
    {0.00, 783.99, 0.15, 1.00},
    {0.14, 987.77, 0.85, 0.90},
    {0.28, 1174.66, 0.20, 0.85},
    {0.42, 1567.98, 0.50, 1.00},
}};

// A struck metal bar rings at these ratios of its lowest mode; the high ones fade
// fast, which is what makes the strike bright and the tail sweet.
struct Partial {
  double ratio;
  double level;
  double decay;  // seconds for the level to fall to 1/e
};
constexpr std::array<Partial, 4> kPartials = {{
    {1.00, 1.00, 0.55},
    {2.76, 0.32, 0.18},
    {5.40, 0.12, 0.07},
    {8.93, 0.05, 0.03},
}};

constexpr double kAttackSeconds = 0.003;  // soft enough not to click
constexpr double kFadeSeconds = 0.25;     // the end falls to silence

double noteAt(const Note& note, double t) {
  if (t < 0) return 0;
  double sum = 0;
  for (const Partial& partial : kPartials) {
    sum += partial.level * std::exp(-t / partial.decay) *
           std::sin(2 * kPi * note.frequency * partial.ratio * t);
  }
  const double attack = t < kAttackSeconds ? 0.5 - 0.5 * std::cos(kPi * t / kAttackSeconds) : 1;
  return note.loudness * attack * sum;
}

// Interleaved left, right; the loudest sample at full scale.
std::vector<int16_t> makeChime() {
  std::vector<double> mix(static_cast<size_t>(kFrames) * 2, 0.0);
  for (int frame = 0; frame < kFrames; ++frame) {
    const double t = static_cast<double>(frame) / kFrameRate;
    const double untilEnd = static_cast<double>(kFrames - 1 - frame) / kFrameRate;
    const double fade = untilEnd < kFadeSeconds ? std::sin(0.5 * kPi * untilEnd / kFadeSeconds) : 1;
    for (const Note& note : kNotes) {
      const double value = fade * noteAt(note, t - note.start);
      // Equal-power panning keeps the chime as loud wherever a note sits.
      mix[static_cast<size_t>(frame) * 2] += value * std::cos(0.5 * kPi * note.pan);
      mix[static_cast<size_t>(frame) * 2 + 1] += value * std::sin(0.5 * kPi * note.pan);
    }
  }
  double peak = 0;
  for (double value : mix) peak = std::max(peak, std::fabs(value));
  std::vector<int16_t> samples(mix.size());
  for (size_t i = 0; i < mix.size(); ++i) {
    samples[i] = static_cast<int16_t>(std::lround(mix[i] / peak * 32767.0));
  }
  return samples;
}

bool writeSource(const std::string& path, const std::vector<int16_t>& samples) {
  std::ofstream out(path, std::ios::trunc);
  out << "// Made by resources/setup/make_test_clip.cpp at build time: change the chime "
         "there.\n"
      << "#include \"setup/test_clip.h\"\n\n"
      << "namespace mixotron::setup {\n\n"
      << "const int16_t TestClip::kData[kFrames * kChannels] = {\n";
  for (size_t i = 0; i < samples.size(); ++i) {
    out << (i % 16 == 0 ? "  " : " ") << samples[i] << ',';
    if (i % 16 == 15 || i + 1 == samples.size()) out << '\n';
  }
  out << "};\n\n}  // namespace mixotron::setup\n";
  return static_cast<bool>(out);
}

void putLittleEndian(std::ofstream& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A WAV file of the same samples, for listening to the chime while changing it.
bool writePreview(const std::string& path, const std::vector<int16_t>& samples) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  out << "RIFF";
  putLittleEndian(out, 36 + dataBytes, 4);
  out << "WAVEfmt ";
  putLittleEndian(out, 16, 4);
  putLittleEndian(out, 1, 2);  // PCM
  putLittleEndian(out, 2, 2);
  putLittleEndian(out, kFrameRate, 4);
  putLittleEndian(out, kFrameRate * 4, 4);
  putLittleEndian(out, 4, 2);
  putLittleEndian(out, 16, 2);
  out << "data";
  putLittleEndian(out, dataBytes, 4);
  for (int16_t sample : samples) putLittleEndian(out, static_cast<uint16_t>(sample), 2);
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_test_clip <output.cpp> [<preview.wav>]\n");
    return 2;
  }
  const std::vector<int16_t> samples = makeChime();
  if (!writeSource(argv[1], samples)) {
    std::fprintf(stderr, "make_test_clip: cannot write %s\n", argv[1]);
    return 1;
  }
  if (argc == 3 && !writePreview(argv[2], samples)) {
    std::fprintf(stderr, "make_test_clip: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
