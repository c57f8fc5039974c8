#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mixotron::testing {

// Measures, from the audio two decks really played, how far apart their beats
// are. It does not use the decks' own beat analysis, which is what is under test:
// kicks are found by the rise of a low-passed energy envelope, so the hi-hat
// between the kicks does not count.

inline constexpr double kFramesPerMs = 44.1;

// Times (in frames of the played audio) where a kick starts, between `first` and
// `last` (frames, interleaved stereo `played`).
std::vector<double> kickOnsets(const std::vector<int16_t>& played, size_t first, size_t last);

struct PhaseError {
  double meanMs = 0;  // mean distance between a kick and the nearest kick of the other deck
  double maxMs = 0;
  int pairs = 0;      // kicks that found a partner within `window` frames
};

// Pairs every kick of `a` with the nearest kick of `b` (at most `window` frames
// away, half a beat) and measures their distances.
PhaseError phaseError(const std::vector<double>& a, const std::vector<double>& b, double window);

// The distances between the kicks two decks played in frames `first` to `last`
// (the same frames of both captures are the same moment). Kicks are looked for a
// beat beyond the window too, so a kick at its edge still finds its partner and
// the filter's start from silence lies outside the window.
PhaseError phaseErrorBetween(const std::vector<int16_t>& a, const std::vector<int16_t>& b,
                             size_t first, size_t last, double beatFrames);

}  // namespace mixotron::testing
