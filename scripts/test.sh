#!/usr/bin/env bash
# Builds Mixotron with warnings as errors and runs every test through CTest, then
# runs the engine's thread and sound-output tests once more under ThreadSanitizer,
# and the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
# Tests are headless: no screen, no sound card, and each test has its own
# temporary HOME, configuration folder and current directory.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$top/scripts/install-deps.sh"

export QT_QPA_PLATFORM=offscreen
export SDL_AUDIODRIVER=dummy

# ccache keeps every object between runs, so a second run on the same machine
# compiles only what changed. The sloppiness lets it cache the sources compiled
# with precompiled headers, which are newer than the files that include them.
# The Qt-heavy targets parse the Qt headers once (precompiled headers).
options=(-DMIXOTRON_WERROR=ON -DMIXOTRON_PRECOMPILED_HEADERS=ON)
if command -v ccache >/dev/null; then
  options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  # Paths inside the clone are hashed relative to it, so a clone in another folder
  # finds the objects an earlier clone compiled.
  export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
fi

# Most tests spend their time waiting on the programs they start (sound devices,
# windows, timers), not computing: twice as many at once as there are cores keeps
# the cores busy. The ThreadSanitizer stage keeps one per core.
test_jobs=$((2 * $(nproc)))

# Optimised as released, with line tables only: failures still name their file and
# line, and the three builds below fit the time CI allows.
optimised_with_lines="-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"

cmake -S "$top" -B "$top/build/test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      "$optimised_with_lines" "${options[@]}" >/dev/null
cmake --build "$top/build/test"
ctest --test-dir "$top/build/test" --output-on-failure --no-tests=error -j "$test_jobs" "$@"

# The engine, sound-device, output and display threads share only atomic words:
# ThreadSanitizer must stay quiet. Parameterized tests carry their instantiation's
# name in front ("Configurations/AudioEngineRoutingTest.").
# Only the test programs that hold these tests are built, none of the Qt
# programs around them.
cmake -S "$top" -B "$top/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      "$optimised_with_lines" -DMIXOTRON_SANITIZE=thread \
      -DMIXOTRON_BENCHMARKS=OFF "${options[@]}" >/dev/null
cmake --build "$top/build/tsan" --target deck_tests sound_tests output_tests shell_logic_tests \
      recording_tests output_fault_tests tempo_analysis_tests
tsan_tests='EngineThreadTest|DisplayTest|AudioEngine[A-Za-z]*Test|RealSoundDeviceTest'
tsan_tests+='|PcmDeviceTest|PcmManualClockTest|SoundBufferTest|SoundOutputTest'
tsan_tests+='|DeviceBufferOutputTest|WaveOut[A-Za-z]*OutputTest'
tsan_tests+='|EngineDeviceFaultTest|PcmWriteFaultTest|TwoSdlCardsTest|TrackLoaderTest'
tsan_tests+='|SetRecorder[A-Za-z]*Test|SetRecordingEngineTest|FirstFramesTest|StalledDeviceTest'
tsan_tests+='|BackgroundTempoAnalysisTest'
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir "$top/build/tsan" --output-on-failure --no-tests=error -j "$(nproc)" \
        -R "^([A-Za-z]+/)?($tsan_tests)\\."

# Memory errors, leaks and undefined behaviour anywhere in the suite. The system's
# code is built at -O1, the tests' own code unoptimised, both with line tables: the
# reports keep their file and line, the build its pace.
# A leak that lives inside a system library is suppressed by the library's name in
# tests/sanitizers/lsan.supp (fontconfig and Qt's VNC screen plugin so far); ours never are.
cmake -S "$top" -B "$top/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DMIXOTRON_TEST_CODE_OPTIONS=-O0 \
      -DMIXOTRON_SANITIZE=address,undefined \
      -DMIXOTRON_BENCHMARKS=OFF "${options[@]}" >/dev/null
# Every test program and what the tests start; not the tools nor the desktop files.
cmake --build "$top/build/asan" --target mixotron_test_programs
ASAN_OPTIONS="detect_leaks=1:halt_on_error=1" \
LSAN_OPTIONS="suppressions=$top/tests/sanitizers/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  ctest --test-dir "$top/build/asan" --output-on-failure --no-tests=error -j "$test_jobs"
