// Engine CPU time per second of music: two decks play a track on virtual-clock
// outputs, the clock advancing as a sound card would, and the processor time of
// the engine steps is measured. Usage: engine_bench FILE.mp3 [seconds]
#include "bench/quiet_deck_host.h"
#include "mixer/deck/deck.h"
#include "mixer/output/virtual_clock_output.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using mixotron::bench::QuietHost;
using mixotron::bench::threadCpuSeconds;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Usage: engine_bench FILE.mp3 [seconds]\n");
    return 2;
  }
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
  QuietHost host;
  mixotron::VirtualClockOutput* outputs[2];
  std::unique_ptr<mixotron::Deck> decks[2];
  for (int i = 0; i < 2; ++i) {
    auto output = std::make_unique<mixotron::VirtualClockOutput>();
    outputs[i] = output.get();
    output->start();
    decks[i] = std::make_unique<mixotron::Deck>(std::move(output), i, host, nullptr);
  }
  decks[0]->setOtherDeck(decks[1].get());
  decks[1]->setOtherDeck(decks[0].get());

  for (auto& deck : decks) deck->requestLoad(argv[1]);
  double engineSeconds = 0.0;
  auto step = [&](long long millisecond) {
    const double before = threadCpuSeconds();
    decks[0]->engineStep();
    decks[1]->engineStep();
    engineSeconds += threadCpuSeconds() - before;
    const int frames = static_cast<int>((millisecond + 1) * 441 / 10 - millisecond * 441 / 10);
    outputs[0]->advance(frames);
    outputs[1]->advance(frames);
  };
  long long millisecond = 0;
  for (; millisecond < 200; ++millisecond) step(millisecond);
  if (decks[0]->duration.load() <= 0) {
    std::fprintf(stderr, "Cannot load %s\n", argv[1]);
    return 1;
  }
  decks[0]->play();
  decks[1]->setPitch(4300);
  decks[1]->play();
  engineSeconds = 0.0;
  const long long end = millisecond + seconds * 1000LL;
  for (; millisecond < end; ++millisecond) {
    step(millisecond);
    if (millisecond % 20000 == 0) decks[1]->jump(-30000);  // some scratching now and then
  }
  std::printf("Engine with two decks playing: %.2f ms of processor per second of music "
              "(%.2f %% of one core), over %d s\n",
              engineSeconds * 1000.0 / seconds, engineSeconds * 100.0 / seconds, seconds);
  return 0;
}
