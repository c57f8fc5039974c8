#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mixotron::platform {

// A port that was opened or closed by MidiPorts::refresh.
struct MidiPortChange {
  int id = 0;          // the input's number in drain(); unique while it is open
  std::string name;    // as the system names it ("client:port ...")
  bool input = true;   // an input (the controller's messages) or an output (its lights)
  bool opened = true;  // opened now, or closed because it went away
};

// Every MIDI controller the system offers, on the ALSA sequencer and on a running
// JACK server, through RtMidi (this file alone uses it). Each input and output port
// of another program or device is opened; our own ports and the loop-back ports
// ("Midi Through") never, so what we send can never come back as a command. When
// the ALSA sequencer is there, JACK's bridges of hardware ports ("system:",
// "a2j:") are left to it, so no control arrives twice.
//
// Threads: messages arrive on RtMidi's threads (ALSA's input threads, JACK's
// process thread). They are copied into one lock-free ring per input and the
// descriptor is woken; nothing there allocates or locks. Every other call is made
// on the user-interface thread.
class MidiPorts {
 public:
  using Visit = std::function<void(int input, const uint8_t* bytes, size_t count)>;

  // `clientName` names our ports to the system (and marks them as ours).
  explicit MidiPorts(std::string clientName);
  ~MidiPorts();
  MidiPorts(const MidiPorts&) = delete;
  MidiPorts& operator=(const MidiPorts&) = delete;

  // Readable when an input has bytes waiting; -1 when the system gave none (then
  // drain() has to be polled).
  int descriptor() const;

  // Opens every port that appeared since the last call and closes those that went
  // away (a controller unplugged, a JACK server ended). Safe to call every second.
  std::vector<MidiPortChange> refresh();

  // Hands over the bytes each input received since the last call, in order per
  // input (a message is never split), and empties the wake-up descriptor.
  void drain(const Visit& visit);

  // Sends one message to every open output.
  void sendToAll(const uint8_t* bytes, size_t count);

  // Problems seen by the MIDI library since the last call (for the log).
  std::vector<std::string> takeProblems();

  // Bytes dropped because an input's ring was full (the user-interface thread did
  // not keep up).
  uint64_t droppedBytes() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace mixotron::platform
