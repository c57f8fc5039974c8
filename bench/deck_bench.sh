#!/usr/bin/env bash
# Decode and beat analysis speed of a 5-minute MP3, in times real time, beside other
# programs doing the same work on the same file in the same run; then the engine's
# processor time for two decks playing. Needs the test build (bash scripts/test.sh)
# and, for the peers, the Debian packages mpg123, aubio-tools, bpm-tools and
# soundstretch (missing ones are skipped).
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD:-$top/build/test}
cmake --build "$build" --target mixotron-analyze engine_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
track=$work/track.mp3
seconds=300

# Five minutes of 126 BPM music-like audio: a kick on every beat, a bass line and a
# pad, encoded at 192 kbit/s.
sox -R -n -r 44100 -c 2 -b 16 "$work/kick.wav" synth 0.2 sine 150:45 fade l 0.002 0.2 0.18 \
    pad 0 0.27619
sox "$work/kick.wav" "$work/kicks.wav" repeat $((seconds * 126 / 60))
sox -R -n -r 44100 -c 2 -b 16 "$work/pad.wav" synth $seconds sine 110 sine 165 \
    tremolo 2.1 60 gain -12
sox -m "$work/kicks.wav" "$work/pad.wav" "$work/track.wav" trim 0 $seconds
lame --quiet -b 192 "$work/track.wav" "$track"

elapsed() {  # elapsed COMMAND...: wall seconds of the command, its output discarded
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

report() {  # report NAME SECONDS
  awk -v name="$1" -v t="$2" -v s="$seconds" \
    'BEGIN { printf "  %-44s %7.3f s  %8.1f x real time\n", name, t, s / t }'
}

echo "Decode and analysis of a ${seconds} s MP3 (192 kbit/s):"
report "mixotron-analyze (decoder + beat analysis)" "$(elapsed "$build/tools/mixotron-analyze" "$track")"
"$build/tools/mixotron-analyze" "$track" | head -1 | sed 's/^/    /'
if command -v mpg123 >/dev/null; then
  report "mpg123 -t (decode only)" "$(elapsed mpg123 -q -t "$track")"
fi
if command -v aubio >/dev/null; then
  report "aubio tempo" "$(elapsed aubio tempo "$track")"
fi
if command -v bpm >/dev/null && command -v mpg123 >/dev/null; then
  # bpm-tools reads raw 32-bit float mono; mpg123 decodes, sox converts.
  report "mpg123 | sox | bpm (bpm-tools)" \
    "$(elapsed bash -c "mpg123 -q -s '$track' | sox -t raw -r 44100 -e signed -b 16 -c 2 - \
        -t raw -r 44100 -e float -b 32 -c 1 - | bpm")"
  printf '    bpm-tools says %s BPM\n' "$(mpg123 -q -s "$track" | sox -t raw -r 44100 -e signed \
    -b 16 -c 2 - -t raw -r 44100 -e float -b 32 -c 1 - | bpm)"
fi
if command -v soundstretch >/dev/null && command -v mpg123 >/dev/null; then
  mpg123 -q -w "$work/decoded.wav" "$track"
  report "soundstretch -bpm (on a decoded WAV)" \
    "$(elapsed soundstretch "$work/decoded.wav" -bpm)"
fi
echo
"$build/bench/engine_bench" "$track" 60
