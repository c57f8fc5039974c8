// Prints the speed of the shared file formats' hot paths: the database search
// beside grep on the same file, and track info cache lookups.
#include "bench/benchmarks.h"

int main() {
  int failures = 0;
  failures += mixotron::bench::runMaskMatchBenchmark();
  failures += mixotron::bench::runTrackCacheBenchmark();
  return failures == 0 ? 0 : 1;
}
