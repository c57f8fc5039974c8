#!/usr/bin/env bash
# Decode and beat analysis speed of a 5-minute MP3, beside `mpg123 -t` decoding the
# same file in the same run (the ratio: 1.0 = as fast as mpg123 decoding alone,
# higher = faster) and other programs doing the same work; then the engine's
# processor time for two decks playing. Each program runs ROUNDS times (default 3),
# the rounds interleaved so that a change in the machine's load touches them all,
# and the median is shown: wall time, and processor time (user + system) which a
# machine shared with other work disturbs less. Needs the test build
# (bash scripts/test.sh; BUILD=folder for another) and, for the peers, the Debian
# packages mpg123, aubio-tools, bpm-tools and soundstretch (missing ones are
# skipped).
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD:-$top/build/test}
rounds=${ROUNDS:-3}
cmake --build "$build" --target mixotron-analyze engine_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
track=$work/track.mp3
seconds=300
analyze=${ANALYZE:-$build/tools/mixotron-analyze}  # ANALYZE: another build of the tool to compare
# The settings the tool reads live under HOME: keep the user's out of it.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$XDG_CONFIG_HOME"

# Five minutes of 126 BPM music-like audio: a kick on every beat, a bass line and a
# pad, encoded at 192 kbit/s.
sox -R -n -r 44100 -c 2 -b 16 "$work/kick.wav" synth 0.2 sine 150:45 fade l 0.002 0.2 0.18 \
    pad 0 0.27619
sox "$work/kick.wav" "$work/kicks.wav" repeat $((seconds * 126 / 60))
sox -R -n -r 44100 -c 2 -b 16 "$work/pad.wav" synth $seconds sine 110 sine 165 \
    tremolo 2.1 60 gain -12
sox -m "$work/kicks.wav" "$work/pad.wav" "$work/track.wav" trim 0 $seconds
lame --quiet -b 192 "$work/track.wav" "$track"

names=()
commands=()
add() {  # add NAME COMMAND: a program to time (COMMAND is run by bash -c)
  names+=("$1")
  commands+=("$2")
}

have_mpg123=0
if command -v mpg123 >/dev/null; then
  have_mpg123=1
  add "mpg123 -t (decode only)" "mpg123 -q -t '$track'"
fi
add "mixotron-analyze --optimized (in-play)" "'$analyze' --optimized '$track'"
add "mixotron-analyze --standard (in-play)" "'$analyze' --standard '$track'"
add "mixotron-analyze (whole-track analyser)" "'$analyze' '$track'"
if command -v aubio >/dev/null; then
  add "aubio tempo" "aubio tempo '$track'"
fi
if command -v bpm >/dev/null && command -v mpg123 >/dev/null; then
  # bpm-tools reads raw 32-bit float mono; mpg123 decodes, sox converts.
  add "mpg123 | sox | bpm (bpm-tools)" "mpg123 -q -s '$track' | sox -t raw -r 44100 -e signed \
    -b 16 -c 2 - -t raw -r 44100 -e float -b 32 -c 1 - | bpm"
fi
if command -v soundstretch >/dev/null && command -v mpg123 >/dev/null; then
  mpg123 -q -w "$work/decoded.wav" "$track"
  add "soundstretch -bpm (on a decoded WAV)" "soundstretch '$work/decoded.wav' -bpm"
fi

# time_of COMMAND: "wall cpu own" seconds of one run; own is the time mixotron-analyze
# reports for its own work (the process's start-up left out), or - for other programs.
time_of() {
  local TIMEFORMAT='%R %U %S' measured own
  measured=$( { time bash -c "$1" >"$work/output" 2>&1 || true; } 2>&1 | tail -1)
  own=$(sed -n 's/^analysed .* in \([0-9.]*\) s:.*/\1/p' "$work/output")
  awk -v own="${own:--}" '{ printf "%.4f %.4f %s\n", $1, $2 + $3, own }' <<<"$measured"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -a walls cpus owns
for ((round = 0; round < rounds; ++round)); do
  for i in "${!commands[@]}"; do
    read -r wall cpu own < <(time_of "${commands[$i]}")
    walls[$i]="${walls[$i]:-} $wall"
    cpus[$i]="${cpus[$i]:-} $cpu"
    owns[$i]="${owns[$i]:-} $own"
  done
done

echo "Decode and analysis of a ${seconds} s MP3 (192 kbit/s), median of $rounds rounds; load average" \
     "$(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores:"
printf '  %-42s %8s %8s %9s %14s\n' "" "wall s" "CPU s" "x real" "x mpg123 -t"
printf '  %-42s %8s %8s %9s %14s\n' "" "" "" "time" "wall / CPU"
reference_wall=""
reference_cpu=""
for i in "${!commands[@]}"; do
  wall=$(tr ' ' '\n' <<<"${walls[$i]}" | grep . | median)
  cpu=$(tr ' ' '\n' <<<"${cpus[$i]}" | grep . | median)
  if [[ $have_mpg123 == 1 && $i == 0 ]]; then
    reference_wall=$wall
    reference_cpu=$cpu
  fi
  awk -v name="${names[$i]}" -v w="$wall" -v c="$cpu" -v s="$seconds" \
      -v rw="$reference_wall" -v rc="$reference_cpu" 'BEGIN {
    ratio = (rw == "" || w <= 0 || c <= 0) ? "" : sprintf("%.2f / %.2f", rw / w, rc / c)
    printf "  %-42s %8.3f %8.3f %9.1f %14s\n", name, w, c, s / w, ratio
  }'
  if [[ ${owns[$i]} != *-* ]]; then
    own=$(tr ' ' '\n' <<<"${owns[$i]}" | grep . | median)
    awk -v w="$own" -v s="$seconds" -v rw="$reference_wall" 'BEGIN {
      ratio = (rw == "" || w <= 0) ? "" : sprintf("%.2f", rw / w)
      printf "  %-42s %8.3f %8s %9.1f %14s\n", "  its own time, start-up left out", w, "", s / w, ratio
    }'
  fi
done
echo "  (x mpg123 -t: mpg123's time over the program's, on the same file in the same run.)"
echo "  In-play detector: $("$analyze" --optimized "$track" | head -1)"
echo "  Whole-track analyser: $("$analyze" "$track" | head -1)"
if command -v bpm >/dev/null && command -v mpg123 >/dev/null; then
  printf '  bpm-tools says %s BPM\n' "$(mpg123 -q -s "$track" | sox -t raw -r 44100 -e signed \
    -b 16 -c 2 - -t raw -r 44100 -e float -b 32 -c 1 - | bpm)"
fi
echo
"$build/bench/engine_bench" "$track" 60
