#!/usr/bin/env bash
# Fuzzes the readers of outside input (playlists, the music database, the settings
# file, the track info cache, item-ID lists, damaged MP3 files) with libFuzzer.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#   scripts/fuzz.sh --runs N [TARGET...]
#
# SECONDS is the time per target (60 by default); with --runs each target instead
# runs until it has tried N inputs, however long that takes. TARGET is a name such
# as "playlist" (all targets when none is given). Each target starts from a copy of
# its seed corpus (fuzz/corpus/<target>/) in a scratch folder, so the committed
# corpus never grows. The build goes to build/fuzz (or $MIXOTRON_FUZZ_BUILD); crash,
# leak and timeout inputs land in its artifacts/ folder, the full logs in logs/.
# Fails when any target crashes, hangs (10 s on one input), runs out of memory or
# a sanitizer reports.
set -euo pipefail

all_targets=(playlist music_database database_text settings track_info_cache item_id_list mp3_decoder)

usage() {
  echo "usage: $0 [SECONDS | --runs N] [TARGET...]   targets: ${all_targets[*]}" >&2
  exit 2
}

seconds=60
runs=0
if [ "${1:-}" = "--runs" ]; then
  runs=${2:-}
  [[ "$runs" =~ ^[0-9]+$ ]] && [ "$runs" -gt 0 ] || usage
  seconds=0
  shift 2
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  [ "$seconds" -gt 0 ] || usage
  shift
fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")
for target in "${targets[@]}"; do
  if [[ ! " ${all_targets[*]} " =~ " $target " ]]; then
    echo "Unknown target '$target': choose among ${all_targets[*]}." >&2
    exit 2
  fi
done

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$top/scripts/install-deps.sh"

# clang with its libFuzzer and sanitizer runtimes, and the symbolizer that turns a
# report's addresses into file names and lines; apt is only asked when one is missing.
fuzz_packages=(clang libclang-rt-dev llvm)
missing=()
for package in "${fuzz_packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi

build="${MIXOTRON_FUZZ_BUILD:-$top/build/fuzz}"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMIXOTRON_FUZZ=ON -DMIXOTRON_TESTS=OFF -DMIXOTRON_BENCHMARKS=OFF >/dev/null
# Only the fuzz targets and what they link: the Qt programs are never built here.
cmake --build "$build" --target "${targets[@]/%/_fuzzer}"

artifacts="$build/artifacts"
logs="$build/logs"
mkdir -p "$artifacts" "$logs"

# A sanitizer report stops the run and counts as a crash; leaks are reported too.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

failed=()
summary=()
for target in "${targets[@]}"; do
  scratch="$build/scratch/$target"
  rm -rf "$scratch"
  mkdir -p "$scratch"
  cp -R "$top/fuzz/corpus/$target/." "$scratch/"
  log="$logs/$target.log"
  if [ "$runs" -gt 0 ]; then echo "== $target: $runs inputs"; else echo "== $target: ${seconds} s"; fi
  status=0
  started=$SECONDS
  # Absolute paths: some targets change their current directory at start. A time
  # of 0 and runs of -1 are libFuzzer's "no limit".
  "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -runs="$([ "$runs" -gt 0 ] && echo "$runs" || echo -1)" \
    -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target-" "$scratch" >"$log" 2>&1 || status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  line="$target: ${executions:-?} executions in $((SECONDS - started)) s, ${rate:-?}/s"
  if [ "$status" -ne 0 ] || grep -qE '^(==[0-9]+==ERROR|SUMMARY: )|runtime error:' "$log"; then
    line+="  FAILED (exit $status, see $log)"
    failed+=("$target")
    grep -E 'ERROR|runtime error|fuzz check failed|Test unit written|SUMMARY' "$log" | head -20 || true
  fi
  echo "$line"
  summary+=("$line")
done

echo
if [ "$runs" -gt 0 ]; then echo "== summary ($runs inputs per target)"; else echo "== summary (${seconds} s per target)"; fi
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed: ${failed[*]}; inputs in $artifacts" >&2
  exit 1
fi
