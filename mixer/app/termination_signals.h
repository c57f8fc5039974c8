#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace mixotron {

// Turns SIGINT, SIGTERM and SIGHUP (Ctrl+C in the terminal, kill, the end of the
// session) into a call on the user-interface thread, so the mixer shuts down in
// order and keeps what it learnt instead of dying where it stands. It holds the
// signals for as long as it exists, then gives them their default handling.
//
// It is made before start-up: the sound library catches these signals for itself
// when nobody else does, and then swallows them. A signal that comes before
// listen() waits, so start-up is never cut short; it is answered once listening.
class TerminationSignals {
 public:
  TerminationSignals();
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // From the next pass of the event loop on, calls `onSignal` for the signals that
  // came so far and for each one that follows.
  void listen(std::function<void()> onSignal);

 private:
  void drain();

  std::function<void()> onSignal_;
  int fds_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace mixotron
