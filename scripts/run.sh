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

# The mixer is built in mixer/, the other two in folders of their own name.
case "$program" in
  mixotron) binary="$top/build/release/mixer/mixotron" ;;
  *) binary="$top/build/release/$program/$program" ;;
esac
if [ ! -x "$binary" ]; then
  echo "The build did not produce $binary." >&2
  exit 1
fi
exec "$binary" "$@"
