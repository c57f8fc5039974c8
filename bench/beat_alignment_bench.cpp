// Beat alignment of "Mix Now !": two real decks on virtual clocks, the real
// automatic mix started by mixNow and driven by its 200 ms steps, and the audio
// each deck actually played captured; kicks are found on that audio and the
// incoming deck's are compared with the outgoing deck's over the whole mix, from
// the second step on (once the first alignment is heard).
//
// Tracks of four styles are generated here as WAV files (click track;
// four-on-the-floor with bass and hi-hats; breakbeat with snares; swung hi-hats),
// the outgoing one at 120, 126.5, 90, 140 and 174 BPM, the incoming one at the
// tempo that its matched pitch puts at -8 %, -4 %, 0, +4 % and +8 %, and once with
// key lock on. Each case runs with the beats placed to the frame (as the mixer
// does) and with the beat analysis's 36-frame steps alone, and once more with the
// incoming track analysed whole beforehand (its first beat and tempo in the
// track info cache).
//
// Usage: beat_alignment_bench [--quick]   (--quick: 120 and 174 BPM only)
//        BENCH_CASE=STYLE,BPM,PITCH[,KEYLOCK] beat_alignment_bench   (one case; STYLE
//        0 click, 1 four-on-the-floor, 2 breakbeat, 3 swung hats; PITCH a fraction,
//        -0.08; KEYLOCK 1 for key lock on the incoming deck)
//        BENCH_SHARE=0.1   (where a kick is said to start on the played audio: this
//        share of its rise, 0.3 unless given; a stretched kick rises more slowly, so
//        its offsets depend on it, a plain one's hardly)
//        BENCH_VERBOSE=1   (prints what the whole-track analysis found in each track)
#include "bench/temporary_folder.h"
#include "mixer/deck/deck.h"
#include "mixer/deck/track_info_cache.h"
#include "mixer/deck/track_tempo_analyzer.h"
#include "mixer/surface/auto_mix.h"
#include "mixer/surface/beat_sync.h"
#include "platform/decoder_handle.h"
#include "tests/deck/deck_rig.h"
#include "tests/surface/rig_mix_console.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using mixotron::Deck;
using mixotron::testing::DeckRig;
using mixotron::testing::RigMixConsole;

constexpr int kRate = 44100;
constexpr double kFramesPerMs = kRate / 1000.0;
constexpr double kTrackSeconds = 34.0;

enum class Style { kClick, kFourOnTheFloor, kBreakbeat, kSwungHats };

const char* styleName(Style style) {
  switch (style) {
    case Style::kClick: return "click";
    case Style::kFourOnTheFloor: return "four-floor+bass";
    case Style::kBreakbeat: return "breakbeat";
    case Style::kSwungHats: return "swung hats";
  }
  return "";
}

// ---- Generated tracks ----

void addKick(std::vector<float>& mono, double at, double level) {
  // A sine falling from 150 to 45 Hz over 250 ms, 2 ms fade in.
  const auto start = static_cast<size_t>(at);
  double phase = 0;
  for (int i = 0; i < kRate / 4 && start + i < mono.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double frequency = 150.0 * std::pow(45.0 / 150.0, t / 0.25);
    phase += 2 * std::numbers::pi * frequency / kRate;
    const double envelope = std::min(1.0, t / 0.002) * (1.0 - t / 0.25);
    mono[start + i] += static_cast<float>(level * envelope * std::sin(phase));
  }
}

void addNoise(std::vector<float>& mono, double at, double seconds, double level, bool highPass,
              std::mt19937& random) {
  std::uniform_real_distribution<float> white(-1.0f, 1.0f);
  const auto start = static_cast<size_t>(at);
  float previous = 0;
  const int length = static_cast<int>(seconds * kRate);
  for (int i = 0; i < length && start + i < mono.size(); ++i) {
    const float sample = white(random);
    const float value = highPass ? sample - previous : sample;
    previous = sample;
    const double envelope = std::exp(-5.0 * i / length);
    mono[start + i] += static_cast<float>(level * envelope * value);
  }
}

void addTone(std::vector<float>& mono, double at, double seconds, double frequency, double level,
             double decaySeconds) {
  const auto start = static_cast<size_t>(at);
  const int length = static_cast<int>(seconds * kRate);
  for (int i = 0; i < length && start + i < mono.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double envelope = std::min(1.0, t / 0.001) * std::exp(-t / decaySeconds) *
                            std::min(1.0, (seconds - t) / 0.005);
    mono[start + i] += static_cast<float>(level * envelope * std::sin(2 * std::numbers::pi * frequency * t));
  }
}

std::vector<float> render(Style style, double bpm) {
  std::vector<float> mono(static_cast<size_t>(kTrackSeconds * kRate), 0.0f);
  std::mt19937 random(7);
  const double beat = kRate * 60.0 / bpm;
  const int beats = static_cast<int>(mono.size() / beat);
  for (int b = 0; b < beats; ++b) {
    const double at = b * beat;
    const int inBar = b % 4;
    switch (style) {
      case Style::kClick:
        // A metronome: a short high blip, accented on the bar.
        addTone(mono, at, 0.03, inBar == 0 ? 1500.0 : 1000.0, 0.7, 0.006);
        break;
      case Style::kFourOnTheFloor:
        addKick(mono, at, 0.7);
        addTone(mono, at + beat / 2, 0.4 * beat / kRate, 55.0, 0.3, 0.2);  // off-beat bass
        addNoise(mono, at + beat / 2, 0.04, 0.15, true, random);
        addNoise(mono, at + beat / 4, 0.02, 0.05, true, random);
        addNoise(mono, at + 3 * beat / 4, 0.02, 0.05, true, random);
        break;
      case Style::kBreakbeat:
        if (inBar == 0) addKick(mono, at, 0.7);
        if (inBar == 2) addKick(mono, at + beat / 2, 0.7);
        if (inBar == 1 || inBar == 3) {
          addNoise(mono, at, 0.12, 0.4, true, random);
          addTone(mono, at, 0.08, 190.0, 0.15, 0.03);
        }
        addNoise(mono, at, 0.03, 0.1, true, random);
        addNoise(mono, at + beat / 2, 0.03, 0.07, true, random);
        break;
      case Style::kSwungHats:
        addKick(mono, at, 0.6);
        if (inBar == 1 || inBar == 3) addNoise(mono, at, 0.1, 0.3, true, random);
        addNoise(mono, at, 0.03, 0.12, true, random);
        addNoise(mono, at + 2 * beat / 3, 0.03, 0.09, true, random);  // swung eighth
        break;
    }
  }
  return mono;
}

void writeWave(const std::filesystem::path& path, const std::vector<float>& mono) {
  std::vector<int16_t> frames(mono.size() * 2);
  for (size_t i = 0; i < mono.size(); ++i) {
    const auto sample = static_cast<int16_t>(std::clamp(mono[i] * 32767.0f, -32768.0f, 32767.0f));
    frames[2 * i] = frames[2 * i + 1] = sample;
  }
  const auto dataBytes = static_cast<uint32_t>(frames.size() * 2);
  std::ofstream out(path, std::ios::binary);
  auto put32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  put32(36 + dataBytes);
  out.write("WAVEfmt ", 8);
  put32(16);
  put16(1);
  put16(2);
  put32(kRate);
  put32(kRate * 4);
  put16(4);
  put16(16);
  out.write("data", 4);
  put32(dataBytes);
  out.write(reinterpret_cast<const char*>(frames.data()), static_cast<std::streamsize>(dataBytes));
}

// ---- Kicks on the played audio ----

// Where each beat starts in interleaved stereo `played`, frames `first` to
// `last`: the low band (one-pole low-pass at 250 Hz, magnitude averaged over
// 5 ms) rises by at least half its loudest value within 30 ms, and the beat
// starts where the rise crosses 30 % of the way from the quiet before it to its
// peak (BENCH_SHARE). The same measure on both decks' audio, so what it adds to
// each kick cancels in the offsets, as long as both kicks have one shape.
std::vector<double> kicksIn(const std::vector<int16_t>& played, size_t first, size_t last) {
  last = std::min(last, played.size() / 2);
  std::vector<double> kicks;
  if (first >= last) return kicks;
  const double alpha = 1.0 - std::exp(-2.0 * std::numbers::pi * 250.0 / kRate);
  constexpr size_t kAverage = 220;
  const auto reach = static_cast<size_t>(0.03 * kRate);
  std::vector<double> envelope(last - first, 0.0);
  std::vector<double> magnitude(last - first, 0.0);
  double smoothed = 0;
  double sum = 0;
  for (size_t i = 0; i < magnitude.size(); ++i) {
    const size_t frame = first + i;
    smoothed += alpha * ((played[2 * frame] + played[2 * frame + 1]) / 2.0 - smoothed);
    magnitude[i] = std::abs(smoothed);
    sum += magnitude[i];
    if (i >= kAverage) sum -= magnitude[i - kAverage];
    envelope[i] = sum / kAverage;
  }
  const double loudest = *std::max_element(envelope.begin(), envelope.end());
  if (loudest <= 0) return kicks;
  std::deque<size_t> quietest;  // indices of rising levels over the last 30 ms
  size_t heldUntil = 0;
  for (size_t i = 0; i < envelope.size(); ++i) {
    while (!quietest.empty() && envelope[quietest.back()] >= envelope[i]) quietest.pop_back();
    quietest.push_back(i);
    while (quietest.front() + reach < i) quietest.pop_front();
    const double quiet = envelope[quietest.front()];
    if (i < heldUntil || envelope[i] - quiet < 0.5 * loudest) continue;
    const size_t end = std::min(envelope.size(), i + reach);
    const auto peak = static_cast<size_t>(
        std::max_element(envelope.begin() + static_cast<long>(i), envelope.begin() + static_cast<long>(end)) -
        envelope.begin());
    static const double share =
        std::getenv("BENCH_SHARE") ? std::atof(std::getenv("BENCH_SHARE")) : 0.3;
    const double threshold = quiet + share * (envelope[peak] - quiet);
    size_t above = i;
    while (above > quietest.front() && envelope[above - 1] >= threshold) --above;
    if (above == 0) continue;
    const double fraction =
        (threshold - envelope[above - 1]) / (envelope[above] - envelope[above - 1]);
    kicks.push_back(static_cast<double>(first + above - 1) + fraction);
    heldUntil = peak + static_cast<size_t>(0.1 * kRate);
  }
  return kicks;
}

// ---- One mix ----

// Aligns with the beat analysis's 36-frame steps alone, for comparison.
class StepsConsole : public RigMixConsole {
 public:
  StepsConsole(DeckRig& rig, bool steps) : RigMixConsole(rig), rig_(rig), steps_(steps) {}
  void alignBeats(int deck) override {
    if (!steps_) return RigMixConsole::alignBeats(deck);
    Deck& d = rig_.deck(deck);
    d.jump(mixotron::beatAlignmentSteps(d, rig_.deck(1 - deck)) * mixotron::kBeatStepFrames);
  }
  void fineAlignBeats(int deck) override {
    if (!steps_) return RigMixConsole::fineAlignBeats(deck);
    Deck& d = rig_.deck(deck);
    const int steps = mixotron::beatAlignmentSteps(d, rig_.deck(1 - deck));
    if (std::abs(steps) < mixotron::kFineAlignLimit) d.jump(steps * mixotron::kBeatStepFrames);
  }

 private:
  DeckRig& rig_;
  bool steps_;
};

struct Offsets {
  std::vector<double> ms;  // |incoming - outgoing| per kick
  double lagMs = 0;  // mean of incoming - outgoing, signed
  int outgoingKicks = 0;  // the outgoing deck's kicks in the window
  bool tempoMatched = false;
  int pitch = 0;
};

// What a deck's load finds in the track info cache: the tempo a deck measured
// when the track was played before (a long run of its estimates, no first beat),
// or the record of the whole-track analysis (its tempo and first beat).
void storeRecord(mixotron::TrackInfoCache& cache, const std::filesystem::path& path, double bpm,
                 bool analysed) {
  mixotron::platform::DecoderHandle handle;
  mixotron::platform::decoder_input_new(handle.get(), path.c_str(), -1);
  mixotron::platform::decoder_input_open(handle.get());
  const uint32_t size = mixotron::platform::decoder_input_info(handle.get()).size;
  mixotron::TrackInfo info = cache.lookup(path.string(), size);
  if (analysed) {
    mixotron::TrackTempoAnalyzer analyzer;
    const auto result = analyzer.analyze(path.string());
    if (std::getenv("BENCH_VERBOSE")) {
      std::fprintf(stderr, "analysed %s: bpm %.4f (true %.4f) conf %.3f found %d first %.4f s\n",
                   path.filename().c_str(), result.bpm, bpm, result.confidence, result.found,
                   result.firstBeatSeconds);
    }
    mixotron::TrackTempoAnalyzer::fill(result, info);
  } else {
    info.bpm = static_cast<float>(bpm);
    info.bpmConfidence = 100000;
  }
  cache.store(info);
}

Offsets mixOnce(const std::filesystem::path& outgoing, const std::filesystem::path& incoming,
                double outgoingBpm, double incomingBpm, bool steps, bool keyLock, bool analysed) {
  mixotron::TrackInfoCache cache(true);
  storeRecord(cache, outgoing, outgoingBpm, analysed);
  storeRecord(cache, incoming, incomingBpm, analysed);
  DeckRig rig(&cache, static_cast<size_t>(kRate * kTrackSeconds));
  rig.host.autoBpmOn = true;
  rig.load(0, outgoing);
  rig.load(1, incoming);
  rig.deck(1).jump(13230);  // cued 0.3 s in, off its beat
  if (keyLock) rig.deck(1).setKeyLock(true);
  rig.deck(0).play();
  rig.run(static_cast<int>(std::lround(10 * 60000.0 / outgoingBpm)));

  StepsConsole console(rig, steps);
  console.active = 0;
  const size_t mixStart = rig.output(0).played().size() / 2;
  mixotron::mixNow(console);
  Offsets result;
  result.tempoMatched = !rig.deck(1).needsBpmMatch.load();
  console.runMix();
  const size_t mixEnd = rig.output(0).played().size() / 2;
  result.pitch = rig.deck(1).pitch.load();

  const double beat = kRate * 60.0 / outgoingBpm;
  const size_t first = mixStart + static_cast<size_t>(0.4 * kRate);
  const auto margin = static_cast<size_t>(beat);
  std::vector<double> in = kicksIn(rig.output(1).played(), first - margin, mixEnd + margin);
  const std::vector<double> out = kicksIn(rig.output(0).played(), first - margin, mixEnd + margin);
  for (double kick : out) {
    result.outgoingKicks += kick >= static_cast<double>(first) && kick < static_cast<double>(mixEnd);
  }
  for (double kick : in) {
    if (kick < static_cast<double>(first) || kick >= static_cast<double>(mixEnd)) continue;
    // A quarter beat either way: a beat with no partner there (a bass note or a
    // snare the measure took in one deck only) does not count.
    double signedNearest = beat / 4;
    for (double other : out) {
      if (std::abs(kick - other) < std::abs(signedNearest)) signedNearest = kick - other;
    }
    if (std::abs(signedNearest) < beat / 4) {
      result.ms.push_back(std::abs(signedNearest) / kFramesPerMs);
      result.lagMs += signedNearest / kFramesPerMs;
    }
  }
  if (!result.ms.empty()) result.lagMs /= static_cast<double>(result.ms.size());
  return result;
}

struct Summary {
  double sum = 0;
  double worst = 0;
  int beats = 0;
  int over2 = 0;
  int unpaired = 0;  // outgoing kicks the incoming deck had none near (a quarter beat)
  void add(const Offsets& offsets) {
    unpaired += std::max(0, offsets.outgoingKicks - static_cast<int>(offsets.ms.size()));
    for (double v : offsets.ms) {
      sum += v;
      worst = std::max(worst, v);
      ++beats;
      over2 += v > 2.0;
    }
  }
  double mean() const { return beats ? sum / beats : 0.0; }
};

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  mixotron::bench::TemporaryFolder folder("beat-alignment-bench");
  if (folder.path().empty()) {
    std::fprintf(stderr, "no temporary folder\n");
    return 1;
  }
  std::map<std::string, std::filesystem::path> tracks;
  auto track = [&](Style style, double bpm) {
    char name[64];
    std::snprintf(name, sizeof name, "%d_%.3f.wav", static_cast<int>(style), bpm);
    auto found = tracks.find(name);
    if (found != tracks.end()) return found->second;
    const std::filesystem::path path = folder.path() / name;
    writeWave(path, render(style, bpm));
    tracks[name] = path;
    return path;
  };

  const std::vector<double> tempos =
      quick ? std::vector<double>{120.0, 174.0} : std::vector<double>{120.0, 126.5, 90.0, 140.0, 174.0};
  const double pitches[] = {-0.08, -0.04, 0.0, 0.04, 0.08};
  const Style styles[] = {Style::kClick, Style::kFourOnTheFloor, Style::kBreakbeat,
                          Style::kSwungHats};

  std::printf("beat alignment of Mix Now: |incoming kick - outgoing kick| on the played audio,\n"
              "mean / worst over the mix (kicks paired / outgoing kicks, mean signed lag of the\n"
              "incoming deck); * = the incoming tempo was not matched at the start\n");
  std::printf("%-16s %6s %6s %5s | %-22s | %-22s | %-22s\n", "style", "out", "in", "pitch",
              "to the frame: mean/max", "steps alone: mean/max", "analysed: mean/max");
  Summary frames, stepsOnly, analysed;  // over every case
  Summary perStyle[4];
  auto runCase = [&](Style style, double outBpm, double pitch, bool keyLock) {
    const double inBpm = outBpm / (1.0 + pitch);
    const auto outPath = track(style, outBpm);
    const auto inPath = track(style, inBpm);
    const Offsets precise = mixOnce(outPath, inPath, outBpm, inBpm, false, keyLock, false);
    const Offsets coarse = mixOnce(outPath, inPath, outBpm, inBpm, true, keyLock, false);
    const Offsets whole = mixOnce(outPath, inPath, outBpm, inBpm, false, keyLock, true);
    Summary a, b, c;
    a.add(precise);
    b.add(coarse);
    c.add(whole);
    frames.add(precise);
    stepsOnly.add(coarse);
    analysed.add(whole);
    perStyle[static_cast<int>(style)].add(precise);
    auto mark = [](const Offsets& o) { return o.tempoMatched ? ' ' : '*'; };
    std::printf("%-16s %6.1f %6.1f %+4.0f%%%s | %5.2f / %5.2f ms (%2d/%2d, lag %+5.2f)%c | %5.2f / %5.2f ms "
                "(%2d/%2d, lag %+5.2f)%c | %5.2f / %5.2f ms (%2d/%2d, lag %+5.2f)%c\n",
                styleName(style), outBpm, inBpm, (precise.pitch / 4096.0 - 1.0) * 100.0,
                keyLock ? " key lock" : "", a.mean(), a.worst, a.beats, precise.outgoingKicks,
                precise.lagMs, mark(precise), b.mean(), b.worst, b.beats, coarse.outgoingKicks,
                coarse.lagMs, mark(coarse), c.mean(), c.worst, c.beats, whole.outgoingKicks,
                whole.lagMs, mark(whole));
    std::fflush(stdout);
  };
  if (const char* only = std::getenv("BENCH_CASE")) {
    int style = 0;
    double outBpm = 120.0;
    double pitch = 0.0;
    int keyLock = 0;
    if (std::sscanf(only, "%d,%lf,%lf,%d", &style, &outBpm, &pitch, &keyLock) >= 3) {
      runCase(static_cast<Style>(style), outBpm, pitch, keyLock != 0);
    }
    return 0;
  }
  for (Style style : styles) {
    for (double outBpm : tempos) {
      for (double pitch : pitches) runCase(style, outBpm, pitch, false);
    }
  }
  runCase(Style::kFourOnTheFloor, 126.5, 0.04, true);
  runCase(Style::kBreakbeat, 120.0, -0.08, true);

  auto print = [](const char* label, const Summary& s) {
    std::printf("%-28s mean %.2f ms, worst %.2f ms, %d of %d beats beyond 2 ms, %d kicks unpaired\n",
                label, s.mean(), s.worst, s.over2, s.beats, s.unpaired);
  };
  for (Style style : styles) {
    print((std::string(styleName(style)) + ", to the frame:").c_str(),
          perStyle[static_cast<int>(style)]);
  }
  print("overall, to the frame:", frames);
  print("overall, analysed tracks:", analysed);
  print("overall, steps alone:", stepsOnly);
  return 0;
}
