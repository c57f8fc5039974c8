#!/usr/bin/env bash
# Builds Mixotron and starts one of its programs: mixotron (the default), setup or
# cratefiler. The programs keep their files in the current directory, so start it
# from the folder where your mp3DataBase.txt and Mixotron.idb should live.
set -euo pipefail

program=${1:-mixotron}
case "$program" in
  mixotron|setup|cratefiler) ;;
  *) echo "Unknown program '$program': choose mixotron, setup or cratefiler." >&2; exit 2 ;;
esac
shift || true

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DMIXOTRON_TESTS=OFF -DMIXOTRON_BENCHMARKS=OFF >/dev/null
cmake --build "$top/build/release"

binary="$top/build/release/$program/$program"
if [ ! -x "$binary" ]; then
  echo "The $program program is not built yet: this version of Mixotron has only its" >&2
  echo "shared foundation (settings, music database, track cache). Run the tests with" >&2
  echo "'bash scripts/test.sh'." >&2
  exit 1
fi
exec "$binary" "$@"
