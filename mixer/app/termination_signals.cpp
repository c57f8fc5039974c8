#include "mixer/app/termination_signals.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mixotron {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The write end for the handler: a signal handler may only write to a descriptor.
std::atomic<int> signalWriteFd{-1};

void onTerminationSignal(int) {
  const int fd = signalWriteFd.load(std::memory_order_relaxed);
  if (fd < 0) return;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
}

void setHandler(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

TerminationSignals::TerminationSignals() {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0) return;
  signalWriteFd.store(fds_[0], std::memory_order_relaxed);
  // Quiet until listen(): a message box during start-up runs an event loop of its
  // own, and shutdown must not begin inside it.
  notifier_ = std::make_unique<QSocketNotifier>(fds_[1], QSocketNotifier::Read);
  notifier_->setEnabled(false);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });
  for (int signal : kSignals) setHandler(signal, onTerminationSignal);
}

void TerminationSignals::listen(std::function<void()> onSignal) {
  onSignal_ = std::move(onSignal);
  // The socket stays readable while a signal's byte waits in it, so one that came
  // during start-up is answered on the loop's first pass.
  if (notifier_) notifier_->setEnabled(true);
}

TerminationSignals::~TerminationSignals() {
  if (fds_[0] < 0) return;
  for (int signal : kSignals) setHandler(signal, SIG_DFL);
  signalWriteFd.store(-1, std::memory_order_relaxed);
  notifier_.reset();
  close(fds_[0]);
  close(fds_[1]);
}

void TerminationSignals::drain() {
  char bytes[16];
  bool received = false;
  while (read(fds_[1], bytes, sizeof bytes) > 0) received = true;
  if (received && onSignal_) onSignal_();
}

}  // namespace mixotron
