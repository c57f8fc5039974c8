#pragma once

// What the engine benchmarks share: a deck host that answers every question the
// quiet way and posts nothing, and the processor time of the calling thread.
#include "mixer/deck/deck_host.h"

#include <ctime>

namespace mixotron::bench {

class QuietHost : public DeckHost {
 public:
  void postDeckMessage(int, int) override {}
  void setDeckNotice(int, int) override {}
  void setPitchChanged() override {}
  bool autoMix() const override { return false; }
  bool autoBpm() const override { return false; }
  bool optimizedBeatDetection() const override { return true; }
  bool levelAppliedWhileWriting() const override { return false; }
};

// Seconds of processor time the calling thread has used.
inline double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace mixotron::bench
