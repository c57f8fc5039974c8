#pragma once

#include <atomic>

namespace mixotron {

// How the engine thread posts MSG_MIX_POINT and MSG_TRACK_END to the window
// without allocating or taking a lock: one flag per message and deck, and an
// event counter (eventfd) that the user-interface thread watches.
//
// raise() sets a flag; only when it was down does it also write the counter, so
// a message raised at every engine step while its condition holds costs one write
// per time the window takes it. take() lowers every raised flag before reporting
// it (re-arming it), so a message raised again meanwhile comes again: the window
// still sees a message as often as it can handle one while its condition holds.
class DeckMessageFlags {
 public:
  DeckMessageFlags();
  ~DeckMessageFlags();
  DeckMessageFlags(const DeckMessageFlags&) = delete;
  DeckMessageFlags& operator=(const DeckMessageFlags&) = delete;

  // The descriptor that becomes readable when a flag goes up; -1 when the system
  // gave none (then nothing wakes the reader, and take() must be polled).
  int descriptor() const { return fd_; }

  // Engine thread (any thread): MSG_MIX_POINT or MSG_TRACK_END for deck 0 or 1.
  void raise(int message, int deckIndex);

  // User-interface thread: empties the counter, then calls visit(message, deck) for
  // every raised flag, track ends before mix points, deck 0 before deck 1.
  template <typename Visit>
  void take(Visit&& visit) {
    drain();
    for (int kind = 0; kind < kKinds; ++kind) {
      for (int deck = 0; deck < 2; ++deck) {
        if (flags_[kind][deck].exchange(false, std::memory_order_acq_rel)) {
          visit(messageOf(kind), deck);
        }
      }
    }
  }

 private:
  static constexpr int kKinds = 2;
  static int messageOf(int kind);
  void drain();

  std::atomic<bool> flags_[kKinds][2] = {};
  int fd_ = -1;
};

}  // namespace mixotron
