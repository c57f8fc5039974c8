#!/usr/bin/env bash
# Starts a Mixotron program in a real window on a virtual X display (Xvfb) and saves
# a screenshot of it, so anyone can see what it looks like without a desktop:
#   bash scripts/screenshot.sh [mixotron|setup|cratefiler] [OUTPUT.png]
# The program runs with a temporary HOME and current directory (no settings: the
# mixer takes the whole 1024x768 virtual screen) and no sound card (SDL's dummy
# driver).
set -euo pipefail

program=${1:-mixotron}
output=$(realpath -m "${2:-$program.png}")
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

bash "$top/scripts/install-deps.sh"
if ! command -v Xvfb >/dev/null; then
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq xvfb
fi
cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DMIXOTRON_TESTS=OFF -DMIXOTRON_BENCHMARKS=OFF >/dev/null
cmake --build "$top/build/release" --target "$program" grab-screen >/dev/null

case "$program" in
  mixotron) binary="$top/build/release/mixer/mixotron" ;;
  *) binary="$top/build/release/$program/$program" ;;
esac

work=$(mktemp -d)
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${xserver:-}" ] && kill "$xserver" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xserver=$!
sleep 1

mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
(cd "$work" && env -u QT_QPA_PLATFORM DISPLAY="$display" HOME="$work/home" \
   XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run" \
   SDL_AUDIODRIVER=dummy "$binary" >/dev/null 2>&1) &
app=$!
sleep 4
env -u QT_QPA_PLATFORM DISPLAY="$display" "$top/build/release/tools/grab-screen" "$output"
echo "Saved $output"
