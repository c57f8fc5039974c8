#pragma once

#include "mixer/surface/midi_mapping.h"
#include "mixer/surface/midi_message.h"
#include "mixer/surface/mixer_action.h"

#include <map>
#include <optional>
#include <vector>

namespace mixotron {

// One action for the command layer, with its value as MixerAction describes it.
struct MidiCommand {
  MixerAction action = MixerAction::Play;
  int deck = kActiveDeck;
  double value = 0;

  friend bool operator==(const MidiCommand&, const MidiCommand&) = default;
};

// What soft takeover compares a fader with: the mixer's present value of an
// absolute action on 0..1 (pitch, level, cue level); nullopt where it has none,
// and the fader then acts at once.
class MidiValueSource {
 public:
  virtual ~MidiValueSource() = default;
  virtual std::optional<double> currentValue(MixerAction action, int deck) const = 0;
};

// Turns a controller's messages into commands by its mapping: buttons on press
// (and release), faders of 7 or 14 bits, relative knobs and jog wheels of the three
// encodings, soft takeover. Keeps each control's state between messages. Runs on
// the user-interface thread.
class MidiTranslator {
 public:
  // A fader with soft takeover acts once it comes this close to the mixer's value
  // (or crosses it between two messages).
  static constexpr double kTakeoverWindow = 3.0 / 127.0;

  explicit MidiTranslator(std::vector<MidiBinding> bindings);

  // The commands for one message, appended to `out` in mapping order.
  void translate(const MidiMessage& message, const MidiValueSource* values, std::vector<MidiCommand>& out);

  const std::vector<MidiBinding>& bindings() const { return bindings_; }

 private:
  struct ControlState {
    int msb = -1;             // 14-bit: the last MSB, -1 before the first
    bool lsbSeen = false;     // 14-bit: the controller sends LSBs at all
    int lsb = 0;
    double fraction = 0;      // relative: the part of a step carried over
    bool engaged = false;     // soft takeover: the fader has met the value
    double previous = -1;     // soft takeover: the fader's last position
    double lastSent = -1;
  };
  struct Route {
    size_t binding;
    bool isLsb;  // the message is the LSB of a 14-bit pair
  };

  void translateButton(const MidiBinding& b, const MidiMessage& m, std::vector<MidiCommand>& out);
  void translateRelative(const MidiBinding& b, ControlState& s, int raw, std::vector<MidiCommand>& out);
  std::optional<double> absoluteValue(const MidiBinding& b, ControlState& s, const MidiMessage& m, bool isLsb);
  void sendAbsolute(const MidiBinding& b, ControlState& s, double value, const MidiValueSource* values,
                    std::vector<MidiCommand>& out);

  std::vector<MidiBinding> bindings_;
  std::vector<ControlState> states_;
  std::multimap<MidiControl, Route> routes_;
};

// A relative control's value as a signed count of steps.
int decodeRelative(RelativeEncoding encoding, int value);

}  // namespace mixotron
