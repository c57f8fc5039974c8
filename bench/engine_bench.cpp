// Engine CPU time per second of music: two decks play a track on virtual-clock
// outputs, the clock advancing as a sound card would, and the processor time of
// the engine steps is measured. Usage: engine_bench FILE.mp3 [seconds]
#include "bench/two_deck_rig.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Usage: engine_bench FILE.mp3 [seconds]\n");
    return 2;
  }
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
  mixotron::bench::TwoDecks rig;
  for (auto& deck : rig.decks) deck->requestLoad(argv[1]);
  rig.run(200);
  if (rig.decks[0]->duration.load() <= 0) {
    std::fprintf(stderr, "Cannot load %s\n", argv[1]);
    return 1;
  }
  rig.decks[0]->play();
  rig.decks[1]->setPitch(4300);
  rig.decks[1]->play();
  rig.engineSeconds = 0.0;
  const long long end = rig.millisecond + seconds * 1000LL;
  while (rig.millisecond < end) {
    rig.run(1);
    // Some scratching now and then.
    if ((rig.millisecond - 1) % 20000 == 0) rig.decks[1]->jump(-30000);
  }
  std::printf("Engine with two decks playing: %.2f ms of processor per second of music "
              "(%.2f %% of one core), over %d s\n",
              rig.engineSeconds * 1000.0 / seconds, rig.engineSeconds * 100.0 / seconds, seconds);
  return 0;
}
