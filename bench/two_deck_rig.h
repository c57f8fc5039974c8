#pragma once

// Two decks on virtual-clock outputs, stepped once a millisecond as the engine
// does, with the processor time of the engine steps counted: what the engine
// benchmarks drive.
#include "bench/quiet_deck_host.h"
#include "mixer/deck/deck.h"
#include "mixer/output/virtual_clock_output.h"

#include <cstddef>
#include <memory>

namespace mixotron::bench {

struct TwoDecks {
  QuietHost host;
  mixotron::VirtualClockOutput* outputs[2] = {};
  std::unique_ptr<mixotron::Deck> decks[2];
  long long millisecond = 0;
  double engineSeconds = 0.0;

  explicit TwoDecks(size_t captureFrames = 0) {
    for (int i = 0; i < 2; ++i) {
      auto output = std::make_unique<mixotron::VirtualClockOutput>(captureFrames);
      outputs[i] = output.get();
      output->start();
      decks[i] = std::make_unique<mixotron::Deck>(std::move(output), i, host, nullptr);
    }
    decks[0]->setOtherDeck(decks[1].get());
    decks[1]->setOtherDeck(decks[0].get());
  }

  void run(int milliseconds) {
    for (int i = 0; i < milliseconds; ++i, ++millisecond) {
      const double before = threadCpuSeconds();
      decks[0]->engineStep();
      decks[1]->engineStep();
      engineSeconds += threadCpuSeconds() - before;
      const int frames = static_cast<int>((millisecond + 1) * 441 / 10 - millisecond * 441 / 10);
      outputs[0]->advance(frames);
      outputs[1]->advance(frames);
    }
  }
};

}  // namespace mixotron::bench
