#!/usr/bin/env bash
# Builds mixotron-soak (Release, in build/soak) and runs it: a long generated
# playlist, damaged files mixed in, played through two decks and the automatic mix
# on a simulated clock much faster than real time. Options go to the program
# (--help lists them); e.g. scripts/soak.sh --tracks 500 --threaded, or
# scripts/soak.sh --threaded --speed 1 --background-analysis to have the mixer's
# background tempo analysis measure the track folder while the decks play.
# Exits 0 when the soak passed, 1 when it found a fault, and says so when the
# program crashed.
set -uo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$top/build/soak"
bash "$top/scripts/install-deps.sh" || exit 1

# The soak needs only the engine; the rest of the tree is left unbuilt. Warnings
# stay warnings, as in the release build: the optimiser's false alarms in other
# files must not stop a soak.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIXOTRON_WERROR=OFF \
      -DMIXOTRON_TESTS=OFF -DMIXOTRON_BENCHMARKS=OFF >/dev/null || exit 1
cmake --build "$build" --target mixotron-soak || exit 1

"$build/tools/mixotron-soak" "$@"
status=$?
if [ "$status" -gt 128 ]; then
  echo "SOAK CRASHED: mixotron-soak was killed by signal $((status - 128))" \
       "($(kill -l "$((status - 128))" 2>/dev/null || echo unknown))." >&2
elif [ "$status" -eq 1 ]; then
  echo "SOAK FAILED: see the RESULT lines above." >&2
elif [ "$status" -ne 0 ]; then
  echo "SOAK NOT RUN: mixotron-soak exited with $status." >&2
fi
exit "$status"
