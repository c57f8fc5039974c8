#pragma once

#include "tools/soak/soak_options.h"
#include "tools/soak/soak_watch.h"

#include <cstddef>

namespace mixotron::soak {

void printSoakSetup(const SoakOptions& options, size_t damagedEntries, const char* scratch);
void printSoakReport(const SoakOptions& options, const SoakFigures& figures);

}  // namespace mixotron::soak
