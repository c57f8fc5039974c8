#pragma once

namespace mixotron::bench {

// Each prints its figures on standard output and returns 0, or non-zero when the
// benchmark could not run (for instance a peer program is missing).
int runMaskMatchBenchmark();
int runTrackCacheBenchmark();

}  // namespace mixotron::bench
