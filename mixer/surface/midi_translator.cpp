#include "mixer/surface/midi_translator.h"

#include <cmath>

namespace mixotron {

int decodeRelative(RelativeEncoding encoding, int value) {
  switch (encoding) {
    case RelativeEncoding::TwosComplement:
      return value < 64 ? value : value - 128;
    case RelativeEncoding::Offset64:
      return value - 64;
    case RelativeEncoding::SignBit:
      return (value & 0x40) ? -(value & 0x3F) : (value & 0x3F);
    case RelativeEncoding::None:
      break;
  }
  return 0;
}

MidiTranslator::MidiTranslator(std::vector<MidiBinding> bindings)
    : bindings_(std::move(bindings)), states_(bindings_.size()) {
  for (size_t i = 0; i < bindings_.size(); ++i) {
    const MidiBinding& b = bindings_[i];
    routes_.emplace(b.control, Route{i, false});
    if (b.fourteenBit) {
      routes_.emplace(MidiControl{MidiControlType::ControlChange, b.control.channel, b.lsbNumber}, Route{i, true});
    }
  }
}

void MidiTranslator::translate(const MidiMessage& message, const MidiValueSource* values,
                               std::vector<MidiCommand>& out) {
  const auto [first, last] = routes_.equal_range(controlOf(message));
  for (auto it = first; it != last; ++it) {
    const MidiBinding& b = bindings_[it->second.binding];
    ControlState& s = states_[it->second.binding];
    switch (actionInfo(b.action).kind) {
      case ActionKind::Button:
      case ActionKind::Index:
        translateButton(b, message, out);
        break;
      case ActionKind::Relative:
        translateRelative(b, s, message.value, out);
        break;
      case ActionKind::Absolute:
        if (const std::optional<double> v = absoluteValue(b, s, message, it->second.isLsb)) {
          sendAbsolute(b, s, *v, values, out);
        }
        break;
    }
  }
}

// Note On (any velocity) or a controller above 0 presses; Note Off, Note On with
// velocity 0 or a controller at 0 releases.
void MidiTranslator::translateButton(const MidiBinding& b, const MidiMessage& m, std::vector<MidiCommand>& out) {
  const bool pressed = m.kind == MidiKind::NoteOn || (m.kind == MidiKind::ControlChange && m.value > 0);
  const bool isIndex = actionInfo(b.action).kind == ActionKind::Index;
  const double press = isIndex ? b.indexValue : 1.0;
  if (b.onRelease) {
    if (pressed) return;
    out.push_back({b.action, b.deck, press});
    if (!isIndex) out.push_back({b.action, b.deck, 0.0});
    return;
  }
  if (pressed) {
    out.push_back({b.action, b.deck, press});
  } else if (!isIndex) {
    out.push_back({b.action, b.deck, 0.0});
  }
}

// Whole steps only; a scaled step's fraction waits for the next tick in the same
// direction, so a slow jog still moves.
void MidiTranslator::translateRelative(const MidiBinding& b, ControlState& s, int raw,
                                       std::vector<MidiCommand>& out) {
  const int steps = decodeRelative(b.relative, raw);
  if (steps == 0) return;
  const double step = steps * b.scale;
  if (s.fraction * step < 0) s.fraction = 0;  // the control turned back: the rest is dropped
  const double exact = step + s.fraction;
  const double whole = std::trunc(exact);
  s.fraction = exact - whole;
  if (whole != 0) out.push_back({b.action, b.deck, whole});
}

// 14-bit faders: the MSB waits for its LSB once the controller has shown it sends
// them (the usual order is MSB, then LSB); a controller that never does is read
// on 7 bits.
std::optional<double> MidiTranslator::absoluteValue(const MidiBinding& b, ControlState& s, const MidiMessage& m,
                                                    bool isLsb) {
  double value = 0;
  if (m.kind == MidiKind::PitchBend) {
    value = m.value / 16383.0;
  } else if (!b.fourteenBit) {
    value = m.value / 127.0;
  } else if (isLsb) {
    s.lsbSeen = true;
    s.lsb = m.value;
    if (s.msb < 0) return std::nullopt;
    value = (s.msb << 7 | s.lsb) / 16383.0;
  } else {
    s.msb = m.value;
    if (s.lsbSeen) return std::nullopt;
    value = (s.msb << 7) / 16383.0;
  }
  return b.invert ? 1.0 - value : value;
}

void MidiTranslator::sendAbsolute(const MidiBinding& b, ControlState& s, double value, const MidiValueSource* values,
                                  std::vector<MidiCommand>& out) {
  const std::optional<double> current =
      b.softTakeover && values ? values->currentValue(b.action, b.deck) : std::nullopt;
  if (current) {
    // Something else (keyboard, pointer, automatic mix) moved the value: the fader
    // must meet it again.
    if (s.engaged && std::abs(*current - s.lastSent) > kTakeoverWindow) s.engaged = false;
    if (!s.engaged) {
      const bool near = std::abs(value - *current) <= kTakeoverWindow;
      const bool crossed = s.previous >= 0 && (s.previous - *current) * (value - *current) <= 0;
      s.engaged = near || crossed;
    }
    s.previous = value;
    if (!s.engaged) return;
  }
  s.lastSent = value;
  out.push_back({b.action, b.deck, value});
}

}  // namespace mixotron
