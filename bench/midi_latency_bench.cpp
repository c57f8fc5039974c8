// How long a controller's button takes to reach the deck's command: a JACK MIDI
// client (the controller) sends Note On to the mixer's MIDI hub on a JACK server
// with the dummy back-end (period 32 frames, 0.73 ms), and the time from the send
// to the command is taken for each message. The peer, measured on the same
// messages at the same time, is a bare JACK MIDI client that only receives them in
// its callback: the least any program can take on this server. Prints the
// latency distribution of both and the ratio of the medians.
#include "bench/temporary_folder.h"
#include "mixer/surface/midi_controller_hub.h"
#include "mixer/surface/mixer_commands.h"
#include "tests/midi/jack_dummy_server.h"

#include <RtMidi.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using mixotron::Deck;

std::atomic<long long> commandAt{0};  // ns of the steady clock, 0 when none yet
std::atomic<long long> peerAt{0};

long long nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The application as the command layer sees it; selecting a deck marks the time.
class TimingHost : public mixotron::MixerCommandHost {
 public:
  Deck* deckAt(int) const override { return nullptr; }
  int activeDeckIndex() const override { return 0; }
  void selectDeck(int) override { commandAt.store(nowNs()); }
  void showPitch(int, int) override {}
  std::array<int, 2>& deckLevels() override { return levels_; }
  void showLevels() override {}
  int& cueLevel() override { return cue_; }
  int currentView() const override { return 0; }
  void switchView(int) override {}
  bool loadSelectedEntry(int) override { return false; }
  void moveBrowserSelection(int) override {}
  void deleteBrowserSelection() override {}
  void mixNow() override {}
  void stopMix() override {}
  bool mixRunning() const override { return false; }
  void toggleRecording() override {}
  bool recording() const override { return false; }
  void openControllerLearn() override {}

 private:
  std::array<int, 2> levels_{256, 256};
  int cue_ = 256;
};

void peerReceived(double, std::vector<unsigned char>* message, void*) {
  if (message && !message->empty() && (message->front() & 0xF0) == 0x90) peerAt.store(nowNs());
}

struct Figures {
  double min, median, p90, p99, max, under2ms;
};

Figures figuresOf(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
  const double under = double(std::count_if(ms.begin(), ms.end(), [](double v) { return v < 2.0; })) / double(ms.size());
  return {ms.front(), at(0.5), at(0.9), at(0.99), ms.back(), under * 100.0};
}

void print(const char* who, const Figures& f) {
  std::printf("%-34s min %.3f  median %.3f  p90 %.3f  p99 %.3f  max %.3f ms  under 2 ms: %.1f %%\n", who, f.min,
              f.median, f.p90, f.p99, f.max, f.under2ms);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QCoreApplication app(argc, argv);
  mixotron::bench::TemporaryFolder folder("midi-bench");
  mixotron::testing::JackDummyServer jack(folder.path(), 32);
  if (!jack.running()) {
    std::fprintf(stderr, "jackd could not start (see %s)\n", jack.log().c_str());
    return 1;
  }
  std::filesystem::create_directories(folder.path() / "user");
  std::ofstream(folder.path() / "user" / "bench.map") << "note 1 60 select_deck 0\n";

  TimingHost host;
  mixotron::MixerCommands commands(host);
  mixotron::MidiControllerHub hub(commands, host, nullptr, folder.path() / "none", folder.path() / "user");

  RtMidiOut controller(RtMidi::UNIX_JACK, "BenchController");
  controller.openVirtualPort("controls");
  RtMidiIn peer(RtMidi::UNIX_JACK, "BenchPeer");
  peer.setCallback(peerReceived);
  for (unsigned i = 0; i < peer.getPortCount(); ++i) {
    if (peer.getPortName(i).find("BenchController") != std::string::npos) peer.openPort(i, "in");
  }
  hub.refreshPorts();
  if (hub.openInputs().empty() || !peer.isPortOpen()) {
    std::fprintf(stderr, "the controller's port was not opened\n");
    return 1;
  }

  constexpr int kMessages = 1000;
  std::vector<double> mixer;
  std::vector<double> bare;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pauseUs(200, 3000);
  for (int i = 0; i < kMessages; ++i) {
    commandAt.store(0);
    peerAt.store(0);
    const long long sent = nowNs();
    const unsigned char press[] = {0x90, 60, 0x7F};
    controller.sendMessage(press, sizeof press);
    QElapsedTimer waited;
    waited.start();
    while (commandAt.load() == 0 && waited.elapsed() < 500) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    }
    while (peerAt.load() == 0 && waited.elapsed() < 500) std::this_thread::yield();
    if (commandAt.load() == 0 || peerAt.load() == 0) {
      std::fprintf(stderr, "message %d was lost\n", i);
      continue;
    }
    mixer.push_back(double(commandAt.load() - sent) / 1e6);
    bare.push_back(double(peerAt.load() - sent) / 1e6);
    const unsigned char release[] = {0x80, 60, 0};
    controller.sendMessage(release, sizeof release);
    // Messages at random phases of the server's period.
    std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
    QCoreApplication::processEvents();
  }
  if (mixer.empty()) return 1;
  std::printf("MIDI Note On to the deck's command, %zu messages, JACK dummy server, period 32 frames at 44100 Hz\n",
              mixer.size());
  const Figures m = figuresOf(mixer);
  const Figures b = figuresOf(bare);
  print("mixotron (controller hub -> command)", m);
  print("peer: bare JACK MIDI client callback", b);
  // What the mixer adds to the server's own delivery, message by message: the hand
  // over from the library's thread to the interface thread and the mapping.
  std::vector<double> added;
  for (size_t i = 0; i < mixer.size(); ++i) added.push_back(mixer[i] - bare[i]);
  const Figures a = figuresOf(added);
  std::printf("%-34s median %.3f  p90 %.3f  p99 %.3f ms\n", "added by mixotron (per message)", a.median, a.p90, a.p99);
  std::printf("ratio of medians (mixotron / peer): %.2f\n", m.median / b.median);
  return 0;
}
