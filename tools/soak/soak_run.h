#pragma once

#include "tools/soak/soak_options.h"
#include "tools/soak/soak_tracks.h"
#include "tools/soak/soak_watch.h"

#include <filesystem>
#include <vector>

namespace mixotron::soak {

// Plays the playlist of `entries` through two decks on virtual clocks with the
// automatic mix until it is played out or the run fails; the track info cache
// lives in `scratch`.
SoakFigures runSoak(const SoakOptions& options, const std::vector<SoakEntry>& entries,
                    const std::filesystem::path& scratch);

}  // namespace mixotron::soak
