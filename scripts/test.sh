#!/usr/bin/env bash
# Builds Mixotron with warnings as errors and runs every test through CTest, then
# runs the engine's thread tests once more under ThreadSanitizer.
# Tests are headless: no screen, no sound card, and each test has its own
# temporary HOME, configuration folder and current directory.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$top/scripts/install-deps.sh"

export QT_QPA_PLATFORM=offscreen
export SDL_AUDIODRIVER=dummy

cmake -S "$top" -B "$top/build/test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DMIXOTRON_WERROR=ON >/dev/null
cmake --build "$top/build/test"
ctest --test-dir "$top/build/test" --output-on-failure --no-tests=error -j "$(nproc)" "$@"

# The engine, sound-device and display threads share only atomic words:
# ThreadSanitizer must stay quiet.
cmake -S "$top" -B "$top/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DMIXOTRON_WERROR=ON -DMIXOTRON_SANITIZE=thread -DMIXOTRON_BENCHMARKS=OFF >/dev/null
cmake --build "$top/build/tsan" --target deck_tests sound_tests shell_logic_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir "$top/build/tsan" --output-on-failure --no-tests=error -j "$(nproc)" \
        -R '^(EngineThreadTest|DisplayTest|AudioEngine[A-Za-z]*Test|RealSoundDeviceTest|PcmDeviceTest|SoundBufferTest)\.'
