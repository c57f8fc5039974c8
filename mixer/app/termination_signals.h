#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace mixotron {

// Turns SIGINT, SIGTERM and SIGHUP (Ctrl+C in the terminal, kill, the end of the
// session) into a call on the user-interface thread, so the mixer shuts down in
// order and keeps what it learnt instead of dying where it stands. The sound
// library catches these signals for itself at start-up; this takes them back for
// as long as it exists, then gives them their default handling.
class TerminationSignals {
 public:
  explicit TerminationSignals(std::function<void()> onSignal);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  void drain();

  std::function<void()> onSignal_;
  int fds_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace mixotron
