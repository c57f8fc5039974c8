/*
 * Keeps every MIDI port of other programs and devices open on ALSA and on a running JACK server,
 * and carries their bytes to one consuming thread. refresh() asks each available backend's scanner
 * pair for port names, closes the ports whose names vanished and opens new ones that are neither
 * ours nor JACK bridges already reachable through ALSA, reporting each change. Each input's
 * library callback copies its message into that input's ByteRing and signals the eventfd only on
 * the first arrival after a drain; drain() clears the eventfd and the flag, then empties every
 * ring. Library errors collect under a mutex until takeProblems() hands them over. A JACK watch
 * client's shutdown callback only sets a flag, which the next refresh turns into closing every
 * JACK port.
 */
#include "platform/midi_ports.h"

#include <RtMidi.h>
#include <jack/jack.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace mixotron::platform {

namespace {

// Room for about a second of a busy controller between two visits of the
// user-interface thread.
constexpr size_t kRingBytes = 16384;

enum class Backend { Alsa, Jack };

// One producer (the library's thread), one consumer (the user-interface thread).
class ByteRing {
 public:
  // All of the message or none of it, so the stream stays whole.
  bool push(const uint8_t* bytes, size_t count) {
    // The counters only grow, and unsigned subtraction gives the fill even after they wrap: head
    // 16400 and tail 16000 mean 400 bytes used and 15984 free, and a 3-byte message lands at
    // indices 16, 17 and 18. Acquiring tail means the consumer has finished with the bytes being
    // overwritten.
    const size_t head = head_.load(std::memory_order_relaxed);
    const size_t tail = tail_.load(std::memory_order_acquire);
    if (kRingBytes - (head - tail) < count) return false;
    for (size_t i = 0; i < count; ++i) data_[(head + i) % kRingBytes] = bytes[i];
    // The release makes the copied bytes visible before the consumer can see the new head.
    head_.store(head + count, std::memory_order_release);
    return true;
  }

  // The waiting bytes in at most two pieces, then releases them.
  template <typename Visit>
  void popAll(Visit&& visit) {
    const size_t tail = tail_.load(std::memory_order_relaxed);
    const size_t head = head_.load(std::memory_order_acquire);
    if (head == tail) return;
    // A run that crosses the end is split: tail 16380 and head 16390 give one piece of 4 bytes at
    // 16380, then 6 bytes from index 0.
    const size_t start = tail % kRingBytes;
    const size_t count = head - tail;
    const size_t first = std::min(count, kRingBytes - start);
    visit(data_ + start, first);
    if (count > first) visit(data_, count - first);
    // Freed only after visit returns, so the producer cannot overwrite bytes still being read.
    tail_.store(head, std::memory_order_release);
  }

 private:
  uint8_t data_[kRingBytes] = {};
  std::atomic<size_t> head_{0};  // bytes ever written (producer)
  std::atomic<size_t> tail_{0};  // bytes ever read (consumer)
};

void silentJackMessage(const char*) {}

}  // namespace

struct MidiPorts::Impl {
  struct Input {
    int id = 0;
    std::string name;
    Backend backend = Backend::Alsa;
    Impl* owner = nullptr;
    ByteRing ring;
    std::unique_ptr<RtMidiIn> port;
  };
  struct Output {
    std::string name;
    Backend backend = Backend::Alsa;
    std::unique_ptr<RtMidiOut> port;
  };
  struct Scanner {
    std::unique_ptr<RtMidiIn> inputs;
    std::unique_ptr<RtMidiOut> outputs;
  };

  std::string clientName;
  int wakeFd = -1;
  // Set by the first message after a drain and cleared by drain(), so a burst costs one eventfd
  // write.
  std::atomic<bool> wakePending{false};
  std::atomic<uint64_t> dropped{0};
  // Taken at each open attempt, even a failed one, so an id is never handed out twice.
  int nextId = 1;
  // Held by pointer so each Input keeps its address when the vector grows; that address is the
  // callback's user pointer.
  std::vector<std::unique_ptr<Input>> inputs;
  std::vector<Output> outputs;
  std::map<Backend, Scanner> scanners;
  // The JACK server is watched through a client of our own, which hears when it ends.
  jack_client_t* jackWatch = nullptr;
  std::atomic<bool> jackGone{false};
  std::mutex problemsLock;  // the library reports from its threads too
  std::vector<std::string> problems;

  // Runs on the library's thread. A full ring loses the whole message, counted in `dropped`, and
  // wakes nobody.
  static void onMessage(double, std::vector<unsigned char>* message, void* user) {
    auto* input = static_cast<Input*>(user);
    if (!message || message->empty()) return;
    if (!input->ring.push(message->data(), message->size())) {
      input->owner->dropped.fetch_add(message->size(), std::memory_order_relaxed);
      return;
    }
    input->owner->wake();
  }

  static void onError(RtMidiError::Type type, const std::string& text, void* user) {
    if (type == RtMidiError::DEBUG_WARNING) return;
    auto* self = static_cast<Impl*>(user);
    const std::lock_guard<std::mutex> hold(self->problemsLock);
    // Capped at 64 entries, so a log that is never read cannot grow without bound.
    if (self->problems.size() < 64) self->problems.push_back(text);
  }

  // Called on a JACK thread, so it only raises the flag; jackServerRunning() does the closing on
  // the user-interface thread.
  static void onJackShutdown(void* user) { static_cast<Impl*>(user)->jackGone.store(true); }

  // Only the first arrival after a drain writes the counter.
  void wake() {
    // exchange returns the old flag, so only the caller that turns it from false to true writes;
    // eventfd adds the 1 to its counter.
    if (wakeFd < 0 || wakePending.exchange(true, std::memory_order_acq_rel)) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
  }

  bool isOurs(const std::string& name) const {
    // rfind from position 0 tests for a prefix: our own ports begin with clientName.
    return name.rfind(clientName, 0) == 0 || name.find("Midi Through") != std::string::npos;
  }

  bool leftToAlsa(Backend backend, const std::string& name) const {
    // Only true once ALSA has a scanner in this pass, which is why refresh() scans ALSA first.
    if (backend != Backend::Jack || !scanners.count(Backend::Alsa)) return false;
    return name.rfind("system:", 0) == 0 || name.rfind("a2j", 0) == 0;
  }

  bool jackServerRunning() {
    // After a shutdown the ports and the watch client are dropped, then a new watch client is
    // tried at once, so a restarted server counts as running in the same call.
    if (jackGone.load()) {
      jackGone.store(false);
      closeBackend(Backend::Jack);
      if (jackWatch) jack_client_close(jackWatch);
      jackWatch = nullptr;
    }
    if (jackWatch) return true;
    jack_status_t status{};
    // JackNoStartServer keeps this probe, repeated every refresh, from ever launching a server.
    jackWatch = jack_client_open((clientName + " watch").c_str(), JackNoStartServer, &status);
    if (!jackWatch) return false;
    jack_on_shutdown(jackWatch, onJackShutdown, this);
    if (jack_activate(jackWatch) != 0) {
      jack_client_close(jackWatch);
      jackWatch = nullptr;
      return false;
    }
    return true;
  }

  bool available(Backend backend) {
    // The ALSA sequencer counts as present when its device can be read and written.
    if (backend == Backend::Alsa) return ::access("/dev/snd/seq", R_OK | W_OK) == 0;
    return jackServerRunning();
  }

  static RtMidi::Api apiOf(Backend backend) {
    return backend == Backend::Alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
  }

  Scanner* scannerFor(Backend backend) {
    if (!available(backend)) {
      // Called on every refresh while the backend is away; with nothing left open it does nothing.
      closeBackend(backend);
      return nullptr;
    }
    if (auto it = scanners.find(backend); it != scanners.end()) return &it->second;
    try {
      Scanner scanner;
      scanner.inputs = std::make_unique<RtMidiIn>(apiOf(backend), clientName);
      scanner.inputs->setErrorCallback(onError, this);
      scanner.outputs = std::make_unique<RtMidiOut>(apiOf(backend), clientName);
      scanner.outputs->setErrorCallback(onError, this);
      // A std::map node keeps its address, so the pointer stays good until the backend is closed.
      return &(scanners[backend] = std::move(scanner));
    } catch (const RtMidiError& e) {
      // Nothing is cached on failure, so the next refresh tries again.
      onError(RtMidiError::WARNING, e.getMessage(), this);
      return nullptr;
    }
  }

  void closeBackend(Backend backend) {
    std::erase_if(inputs, [&](const std::unique_ptr<Input>& in) { return in->backend == backend; });
    std::erase_if(outputs, [&](const Output& out) { return out.backend == backend; });
    scanners.erase(backend);
  }

  template <typename Port>
  static std::vector<std::string> namesOf(Port& port) {
    std::vector<std::string> names;
    const unsigned count = port.getPortCount();
    for (unsigned i = 0; i < count; ++i) names.push_back(port.getPortName(i));
    return names;
  }

  template <typename Port>
  static std::optional<unsigned> indexOf(Port& port, const std::string& name) {
    // Looked up on the port's own object, because the port may have moved or vanished since the
    // scanner listed it.
    const unsigned count = port.getPortCount();
    for (unsigned i = 0; i < count; ++i) {
      if (port.getPortName(i) == name) return i;
    }
    return std::nullopt;
  }

  void refreshInputs(Backend backend, Scanner& scanner, std::vector<MidiPortChange>& changes) {
    const std::vector<std::string> present = namesOf(*scanner.inputs);
    const std::set<std::string> presentSet(present.begin(), present.end());
    // Destroying an Input closes its port; its id and name are reported as closed.
    std::erase_if(inputs, [&](const std::unique_ptr<Input>& in) {
      if (in->backend != backend || presentSet.count(in->name)) return false;
      changes.push_back({in->id, in->name, true, false});
      return true;
    });
    // A name listed twice is opened once: after the first open it is already known.
    for (const std::string& name : present) {
      if (isOurs(name) || leftToAlsa(backend, name)) continue;
      const bool known = std::any_of(inputs.begin(), inputs.end(), [&](const std::unique_ptr<Input>& in) {
        return in->backend == backend && in->name == name;
      });
      if (!known) openInput(backend, name, changes);
    }
  }

  void openInput(Backend backend, const std::string& name, std::vector<MidiPortChange>& changes) {
    try {
      auto input = std::make_unique<Input>();
      input->id = nextId++;
      input->name = name;
      input->backend = backend;
      input->owner = this;
      input->port = std::make_unique<RtMidiIn>(apiOf(backend), clientName);
      input->port->setErrorCallback(onError, this);
      const std::optional<unsigned> index = indexOf(*input->port, name);
      if (!index) return;  // gone again already
      // System Exclusive, clock and active sensing never name a control.
      input->port->ignoreTypes(true, true, true);
      // Set before opening, so no message arrives without a callback; the pointer stays good while
      // the Input lives in `inputs`.
      input->port->setCallback(onMessage, input.get());
      input->port->openPort(*index, "controller in");
      // Returning here destroys the unopened port with its Input.
      if (!input->port->isPortOpen()) return;
      changes.push_back({input->id, name, true, true});
      inputs.push_back(std::move(input));
    } catch (const RtMidiError& e) {
      onError(RtMidiError::WARNING, name + ": " + e.getMessage(), this);
    }
  }

  void refreshOutputs(Backend backend, Scanner& scanner, std::vector<MidiPortChange>& changes) {
    const std::vector<std::string> present = namesOf(*scanner.outputs);
    const std::set<std::string> presentSet(present.begin(), present.end());
    std::erase_if(outputs, [&](const Output& out) {
      if (out.backend != backend || presentSet.count(out.name)) return false;
      // Outputs carry no id, so 0 is reported.
      changes.push_back({0, out.name, false, false});
      return true;
    });
    for (const std::string& name : present) {
      if (isOurs(name) || leftToAlsa(backend, name)) continue;
      const bool known = std::any_of(outputs.begin(), outputs.end(),
                                     [&](const Output& out) { return out.backend == backend && out.name == name; });
      if (!known) openOutput(backend, name, changes);
    }
  }

  void openOutput(Backend backend, const std::string& name, std::vector<MidiPortChange>& changes) {
    try {
      Output output{name, backend, std::make_unique<RtMidiOut>(apiOf(backend), clientName)};
      output.port->setErrorCallback(onError, this);
      const std::optional<unsigned> index = indexOf(*output.port, name);
      if (!index) return;
      output.port->openPort(*index, "controller out");
      if (!output.port->isPortOpen()) return;
      changes.push_back({0, name, false, true});
      outputs.push_back(std::move(output));
    } catch (const RtMidiError& e) {
      onError(RtMidiError::WARNING, name + ": " + e.getMessage(), this);
    }
  }
};

MidiPorts::MidiPorts(std::string clientName) : impl_(std::make_unique<Impl>()) {
  impl_->clientName = std::move(clientName);
  // Non-blocking, so drain() never waits; on failure wakeFd stays -1 and wake() writes nothing.
  impl_->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // The JACK library tells stderr about every failed attempt to reach a server;
  // without a server that would be once a second.
  jack_set_error_function(silentJackMessage);
  // These hooks are process-wide and reach every JACK client, the watch client too.
  jack_set_info_function(silentJackMessage);
}

MidiPorts::~MidiPorts() {
  // Inputs first: closing them stops the library's threads that write their rings.
  impl_->inputs.clear();
  impl_->outputs.clear();
  impl_->scanners.clear();
  // Closed after every JACK port is gone.
  if (impl_->jackWatch) jack_client_close(impl_->jackWatch);
  if (impl_->wakeFd >= 0) ::close(impl_->wakeFd);
}

int MidiPorts::descriptor() const { return impl_->wakeFd; }

std::vector<MidiPortChange> MidiPorts::refresh() {
  std::vector<MidiPortChange> changes;
  // ALSA before JACK: leftToAlsa() depends on the ALSA scanner already being in place.
  for (Backend backend : {Backend::Alsa, Backend::Jack}) {
    Impl::Scanner* scanner = impl_->scannerFor(backend);
    if (!scanner) continue;
    impl_->refreshInputs(backend, *scanner, changes);
    impl_->refreshOutputs(backend, *scanner, changes);
  }
  return changes;
}

void MidiPorts::drain(const Visit& visit) {
  if (impl_->wakeFd >= 0) {
    uint64_t count = 0;
    // Reading resets the eventfd counter to zero; with nothing signalled the non-blocking read
    // just fails.
    [[maybe_unused]] const ssize_t n = ::read(impl_->wakeFd, &count, sizeof count);
  }
  // Lowered before reading, so bytes pushed meanwhile wake us again.
  impl_->wakePending.store(false, std::memory_order_release);
  for (const std::unique_ptr<Impl::Input>& input : impl_->inputs) {
    // Each input's bytes come in arrival order, tagged with the id reported when it opened.
    input->ring.popAll([&](const uint8_t* bytes, size_t count) { visit(input->id, bytes, count); });
  }
}

void MidiPorts::sendToAll(const uint8_t* bytes, size_t count) {
  for (Impl::Output& output : impl_->outputs) {
    // Caught per output, so one failing port does not keep the message from the rest.
    try {
      output.port->sendMessage(bytes, count);
    } catch (const RtMidiError& e) {
      Impl::onError(RtMidiError::WARNING, output.name + ": " + e.getMessage(), impl_.get());
    }
  }
}

std::vector<std::string> MidiPorts::takeProblems() {
  const std::lock_guard<std::mutex> hold(impl_->problemsLock);
  std::vector<std::string> taken;
  // Swapping under the lock empties the list in the same step as it is taken.
  taken.swap(impl_->problems);
  return taken;
}

// A running total since construction; it is never reset.
uint64_t MidiPorts::droppedBytes() const { return impl_->dropped.load(std::memory_order_relaxed); }

}  // namespace mixotron::platform
