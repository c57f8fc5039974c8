#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

namespace mixotron {

// A ring of 16-bit stereo frames from one producer (the sound thread) to one
// consumer (the recording's writer thread), without locks. The producer checks for
// room, puts its frames, then publishes them all at once; the consumer takes what
// is published. Allocated once, at construction.
class RecordingRing {
 public:
  explicit RecordingRing(int frames)
      : frames_(frames), samples_(new int16_t[static_cast<size_t>(frames) * 2]()) {}

  // Producer: free frames.
  int room() const {
    return frames_ - static_cast<int>(written_.load(std::memory_order_relaxed) -
                                      read_.load(std::memory_order_acquire));
  }
  // Producer: the `index`-th frame after the published ones; index < room().
  void put(int index, int16_t left, int16_t right) {
    const size_t at = slot(written_.load(std::memory_order_relaxed) + static_cast<uint64_t>(index));
    samples_[2 * at] = left;
    samples_[2 * at + 1] = right;
  }
  // Producer: the first `count` frames put are published.
  void publish(int count) {
    written_.fetch_add(static_cast<uint64_t>(count), std::memory_order_release);
  }

  // Consumer: copies up to `maxFrames` published frames into `out`; how many.
  int take(int16_t* out, int maxFrames) {
    const uint64_t from = read_.load(std::memory_order_relaxed);
    const int count = static_cast<int>(
        std::min<uint64_t>(written_.load(std::memory_order_acquire) - from,
                           static_cast<uint64_t>(maxFrames)));
    for (int i = 0; i < count; ++i) {
      const size_t at = slot(from + static_cast<uint64_t>(i));
      out[2 * i] = samples_[2 * at];
      out[2 * i + 1] = samples_[2 * at + 1];
    }
    read_.store(from + static_cast<uint64_t>(count), std::memory_order_release);
    return count;
  }
  // Consumer: drops everything published (a new recording starts empty).
  void clear() { read_.store(written_.load(std::memory_order_acquire), std::memory_order_release); }

 private:
  size_t slot(uint64_t frame) const { return static_cast<size_t>(frame % static_cast<uint64_t>(frames_)); }

  const int frames_;
  std::unique_ptr<int16_t[]> samples_;
  // Frames ever published (producer) and ever taken (consumer); their difference is
  // what the ring holds.
  std::atomic<uint64_t> written_{0};
  std::atomic<uint64_t> read_{0};
};

}  // namespace mixotron
