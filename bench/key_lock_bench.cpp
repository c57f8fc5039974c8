// Key lock: the engine's processor time for two key-locked decks beside two plain
// ones and beside SoundTouch's `soundstretch` changing the tempo of the same
// audio, and the pitch heard of a 440 Hz tone at +8 % with and without key lock.
// Usage: key_lock_bench [BEAT.mp3 [seconds]] (the beat and tone fixtures by default)
#include "bench/two_deck_rig.h"
#include "mixer/deck/deck.h"
#include "mixer/output/virtual_clock_output.h"
#include "tests/deck/deck_rig.h"
#include "tests/deck/tone_frequency.h"
#include "tests/fixtures/fixture_path.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using mixotron::bench::TwoDecks;

double childCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Per cent of one core the engine takes for two decks playing `file` at +8 % and
// -5 %, with or without key lock.
double engineLoad(const std::string& file, bool keyLock, int seconds) {
  TwoDecks rig;
  for (auto& deck : rig.decks) {
    deck->requestLoad(file);
    deck->setKeyLock(keyLock);
  }
  rig.decks[0]->setPitch(4424);
  rig.decks[1]->setPitch(3891);
  rig.run(200);
  if (rig.decks[0]->duration.load() <= 0) return -1.0;
  for (auto& deck : rig.decks) deck->play();
  rig.engineSeconds = 0.0;
  rig.run(seconds * 1000);
  return rig.engineSeconds * 100.0 / seconds;
}

// The frequency heard of the tone fixture's 440 Hz channel at +8 %.
double toneAtPlusEight(bool keyLock) {
  TwoDecks rig(44100 * 2);
  rig.decks[0]->requestLoad(mixotron::testing::fixturePath("tone_stereo_44k.mp3").string());
  rig.decks[0]->setPitch(4424);
  rig.decks[0]->setKeyLock(keyLock);
  rig.run(200);
  rig.decks[0]->play();
  const size_t from = rig.outputs[0]->played().size() / 2 + 22050;
  rig.run(1500);
  return mixotron::testing::toneFrequency(rig.outputs[0]->played(), from, 44100, 0);
}

void writeWave(const std::filesystem::path& path, const std::vector<int16_t>& frames) {
  auto word = [](std::ofstream& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
  };
  std::ofstream out(path, std::ios::binary);
  const auto dataBytes = static_cast<uint32_t>(frames.size() * 2);
  out.write("RIFF", 4);
  word(out, 36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  word(out, 16, 4);
  word(out, 1, 2);
  word(out, 2, 2);
  word(out, 44100, 4);
  word(out, 44100 * 4, 4);
  word(out, 4, 2);
  word(out, 16, 2);
  out.write("data", 4);
  word(out, dataBytes, 4);
  out.write(reinterpret_cast<const char*>(frames.data()), static_cast<std::streamsize>(dataBytes));
}

// Per cent of one core soundstretch takes to play the same audio 8 % faster in
// its key, per second of music, times two decks; -1 when it cannot run.
double soundstretchLoad(const std::string& file) {
  const std::vector<int16_t> frames = mixotron::testing::decodeWhole(file);
  if (frames.empty()) return -1.0;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("key_lock_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  writeWave(folder / "in.wav", frames);
  const std::string command = "soundstretch '" + (folder / "in.wav").string() + "' '" +
                              (folder / "out.wav").string() + "' -tempo=8 >/dev/null 2>&1";
  const double before = childCpuSeconds();
  const int status = std::system(command.c_str());
  const double cpu = childCpuSeconds() - before;
  std::filesystem::remove_all(folder);
  if (status != 0) return -1.0;
  const double musicSeconds = static_cast<double>(frames.size() / 2) / 44100.0 / 1.08;
  return 2.0 * cpu * 100.0 / musicSeconds;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string file =
      argc > 1 ? argv[1] : mixotron::testing::fixturePath("beat_120bpm.mp3").string();
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;

  const double plain = engineLoad(file, false, seconds);
  const double locked = engineLoad(file, true, seconds);
  if (plain < 0 || locked < 0) {
    std::fprintf(stderr, "Cannot load %s\n", file.c_str());
    return 1;
  }
  std::printf("Engine, two decks at +8 %% and -5 %% for %d s: %.2f %% of one core with key "
              "lock, %.2f %% without (x%.1f)\n",
              seconds, locked, plain, locked / plain);
  const double peer = soundstretchLoad(file);
  if (peer < 0) {
    std::printf("soundstretch: could not run\n");
  } else {
    std::printf("soundstretch -tempo=8 on the same audio, for two decks: %.2f %% of one core "
                "(key lock takes x%.2f of it)\n",
                peer, locked / peer);
  }
  std::printf("440 Hz tone at +8 %%: heard at %.2f Hz with key lock, %.2f Hz without "
              "(440 x 1.08 = 475.2)\n",
              toneAtPlusEight(true), toneAtPlusEight(false));
  return 0;
}
