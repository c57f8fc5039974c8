#pragma once

#include "mixer/surface/midi_mapping.h"

#include <cstdint>
#include <vector>

namespace mixotron {

// The lights of a controller: every mapping line with `led` sends its control's
// message back (Note On or controller, on the same channel and number) with the
// led-on or led-off value as the action's state says. A light is sent when its
// state changes, and once at first; nothing while it stays the same.
class MidiLedFeedback {
 public:
  explicit MidiLedFeedback(const std::vector<MidiBinding>& bindings);

  // Appends the messages of the lights whose state changed to `out`.
  // isLit(MixerAction, int deck) -> bool.
  template <typename IsLit>
  void update(IsLit&& isLit, std::vector<uint8_t>& out) {
    for (Light& light : lights_) {
      const int lit = isLit(light.binding.action, light.binding.deck) ? 1 : 0;
      if (lit == light.sent) continue;
      light.sent = lit;
      append(light.binding, lit != 0, out);
    }
  }

  // Every light is sent again at the next update (a controller was plugged in).
  void resendAll();

  bool empty() const { return lights_.empty(); }

 private:
  struct Light {
    MidiBinding binding;
    int sent = -1;  // -1 before the first send
  };
  static void append(const MidiBinding& binding, bool lit, std::vector<uint8_t>& out);

  std::vector<Light> lights_;
};

}  // namespace mixotron
