// The sound path on a real SDL device (the `disk` driver, paced in real time,
// writing to /dev/null): the processor time of every thread of the engine and
// its outputs per second of two decks playing, and the time from Deck::play to
// the first frame of music leaving the device. Usage: sound_bench FILE.mp3 [seconds]
#include "bench/quiet_deck_host.h"
#include "common/settings.h"
#include "mixer/deck/deck.h"
#include "mixer/output/audio_engine.h"
#include "platform/sound_device.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

using mixotron::bench::QuietHost;

using Clock = std::chrono::steady_clock;

// Notes when the device first plays a frame that is not silence, once armed.
class FirstSoundListener : public mixotron::platform::SoundDevice::PlaybackListener {
 public:
  void arm() {
    heardAt_.store(Clock::time_point::min().time_since_epoch().count());
    armed_.store(true);
  }
  void played(const int16_t* samples, int frames, int channels) override {
    if (!armed_.load()) return;
    if (std::any_of(samples, samples + frames * channels, [](int16_t s) { return s != 0; })) {
      heardAt_.store(Clock::now().time_since_epoch().count());
      armed_.store(false);
    }
  }
  bool heard() const { return !armed_.load(); }
  Clock::time_point heardAt() const { return Clock::time_point(Clock::duration(heardAt_.load())); }

 private:
  std::atomic<bool> armed_{false};
  std::atomic<Clock::rep> heardAt_{0};
};

// Processor time of each thread of this process so far, in nanoseconds, by thread
// id, with the thread's name.
struct ThreadTime {
  std::string name;
  long long nanoseconds = 0;
};

std::map<int, ThreadTime> threadTimes() {
  std::map<int, ThreadTime> times;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    ThreadTime time;
    std::ifstream(task.path() / "comm") >> time.name;
    std::ifstream(task.path() / "schedstat") >> time.nanoseconds;
    times[std::stoi(task.path().filename().string())] = time;
  }
  return times;
}

bool waitFor(auto done, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

void sleepSeconds(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Processor time of each thread over `seconds`, per second.
void reportThreadTimes(const char* title, int seconds) {
  const auto before = threadTimes();
  sleepSeconds(seconds);
  const auto after = threadTimes();
  std::printf("%s, over %d s:\n", title, seconds);
  long long total = 0;
  for (const auto& [id, time] : after) {
    const auto earlier = before.find(id);
    const long long used =
        time.nanoseconds - (earlier == before.end() ? 0 : earlier->second.nanoseconds);
    total += used;
    const char* role = id == getpid()                        ? "main thread (sleeping)"
                       : time.name.rfind("SDLAudio", 0) == 0 ? "SDL sound thread (mixing)"
                                                             : "engine thread";
    std::printf("  thread %-16s %-28s %7.3f ms/s\n", time.name.c_str(), role, used / 1e6 / seconds);
  }
  std::printf("  whole process                                 %7.3f ms/s (%.2f %% of one core)\n",
              total / 1e6 / seconds, total / 1e7 / seconds);
}

void measureProcessorTime(mixotron::AudioEngine& engine, int seconds) {
  sleepSeconds(0.2);
  reportThreadTimes("Processor time per second, both decks loaded and paused", 3);
  engine.decks[1]->setPitch(4300);
  for (auto& deck : engine.decks) deck->play();
  sleepSeconds(0.5);
  reportThreadTimes("Processor time per second of two decks playing (one at pitch 4300)", seconds);
  for (auto& deck : engine.decks) deck->pause();
}

void measureLatency(mixotron::AudioEngine& engine, int rounds) {
  FirstSoundListener listener;
  engine.firstDevice()->setPlaybackListener(&listener);
  mixotron::Deck& deck = *engine.decks[0];
  std::vector<double> delays;
  const double chunkSeconds = mixotron::platform::SoundDevice::kChunkFrames / 44100.0;
  for (int round = 0; round < rounds; ++round) {
    deck.pause();
    // The device has played out what it took before the pause; the press then
    // falls at a different moment of the device's chunk each round (a fixed wait
    // would lock onto the driver's cycle and measure one moment only).
    sleepSeconds(0.15 + chunkSeconds * (round % 10) / 10.0);
    listener.arm();
    const Clock::time_point pressed = Clock::now();
    deck.play();
    if (!waitFor([&] { return listener.heard(); }, 1.0)) continue;
    delays.push_back(
        std::chrono::duration<double, std::milli>(listener.heardAt() - pressed).count());
    sleepSeconds(0.05);
  }
  engine.firstDevice()->setPlaybackListener(nullptr);
  if (delays.empty()) {
    std::printf("No sound was heard after play.\n");
    return;
  }
  std::sort(delays.begin(), delays.end());
  std::printf(
      "Deck::play to the first frame of music handed to the device, %zu rounds:\n"
      "  min %.2f ms, median %.2f ms, mean %.2f ms, max %.2f ms\n"
      "  (device chunk %d frames = %.1f ms; a sound card then plays it after what it "
      "still holds)\n",
      delays.size(), delays.front(), delays[delays.size() / 2],
      std::accumulate(delays.begin(), delays.end(), 0.0) / delays.size(), delays.back(),
      mixotron::platform::SoundDevice::kChunkFrames,
      mixotron::platform::SoundDevice::kChunkFrames * 1000.0 / 44100);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Usage: sound_bench FILE.mp3 [seconds]\n");
    return 2;
  }
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);

  mixotron::Settings settings;  // one card, the default device
  QuietHost host;
  std::string fatal;
  mixotron::AudioEngine engine(settings, host, nullptr, fatal);
  if (!fatal.empty()) {
    std::fprintf(stderr, "%s\n", fatal.c_str());
    return 1;
  }
  for (auto& deck : engine.decks) deck->requestLoad(argv[1]);
  if (!waitFor(
          [&] {
            return engine.decks[0]->queued.load() >= 44100 &&
                   engine.decks[1]->queued.load() >= 44100;
          },
          5.0)) {
    std::fprintf(stderr, "Cannot load %s\n", argv[1]);
    return 1;
  }
  measureProcessorTime(engine, seconds);
  measureLatency(engine, 30);
  return 0;
}
