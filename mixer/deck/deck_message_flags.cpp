/*
 * Keeps one flag per message kind and deck for the engine's track-end and mix-point messages, and
 * wakes a reader through an eventfd only when a flag goes from clear to set; drain empties the
 * counter.
 */
#include "mixer/deck/deck_message_flags.h"

#include "mixer/deck/deck_host.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace mixotron {

DeckMessageFlags::DeckMessageFlags() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

DeckMessageFlags::~DeckMessageFlags() {
  if (fd_ >= 0) ::close(fd_);
}

// Kind 0 is track end and any other kind is mix point, the reverse of raise's mapping.
int DeckMessageFlags::messageOf(int kind) { return kind == 0 ? MSG_TRACK_END : MSG_MIX_POINT; }

void DeckMessageFlags::raise(int message, int deckIndex) {
  if (deckIndex < 0 || deckIndex > 1) return;
  if (message != MSG_TRACK_END && message != MSG_MIX_POINT) return;
  const int kind = message == MSG_TRACK_END ? 0 : 1;
  // A flag already set means a wake-up is already owed, so repeated raises write nothing more.
  if (flags_[kind][deckIndex].exchange(true, std::memory_order_acq_rel)) return;
  if (fd_ < 0) return;
  const uint64_t one = 1;
  // Non-blocking: a counter that is somehow full already wakes the reader.
  [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

void DeckMessageFlags::drain() {
  if (fd_ < 0) return;
  uint64_t count = 0;
  // One read resets the eventfd counter to zero whatever it held; on an empty counter the
  // non-blocking read just fails.
  [[maybe_unused]] const ssize_t got = ::read(fd_, &count, sizeof count);
}

}  // namespace mixotron
