#pragma once

#include <cstdint>

namespace mixotron::setup {

// The flags of the settings store that the configuration window keeps. The
// window offers no control for the first three; they go back as they came, and
// are created as true where missing, the mixer's own defaults.
//
// The swap flag defaults to false here although the mixer reads a missing "Swap 3D
// output" as true: the window shows what it will write, and it writes 0 at its
// first close.
struct ConfigurationFlags {
  bool optimizedBeatDetection = true;
  bool useDirectSound = true;
  bool useDirectDraw = true;
  bool use3DCard = false;
  bool useTwoCards = false;
  bool useMixTable = false;
  bool swap3DOutput = false;
  // Not hardware: how the mixer computes a pitched deck's frames (a check box).
  bool interpolatedPitch = true;
  // Not a flag: the "Tempo range" the tempos are shown in, by its lower end in BPM
  // (0 = as found; see mixer/deck/tempo_range.h). A list.
  uint32_t tempoRange = 0;

  // One of the five hardware configurations: not a 3D card together with two
  // cards, and no mixing table without a second output to feed it.
  bool validHardware() const;

  bool operator==(const ConfigurationFlags&) const = default;
};

}  // namespace mixotron::setup
