#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test:
#   1. the normal build and all of CTest (unit, widget and end-to-end tests);
#   2. the same unit tests under AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. a short run of every libFuzzer target over its seed corpus.
# Set VANTELO_QUICK=1 to run only stage 1.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

JOBS="$(nproc)"
# shellcheck source=scripts/test_services.sh
source scripts/test_services.sh

# Line tables only (-g1): backtraces keep their functions and lines, and the builds take about a
# quarter less time, which matters on a two-core machine.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTELO_WERROR=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS" --timeout 600

if [ "${VANTELO_QUICK:-0}" = "1" ]; then exit 0; fi

# Sanitizers: the unit tests only (no windows, no real devices: those are not built).
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTELO_SANITIZE=ON -DVANTELO_BENCH=OFF \
  -DVANTELO_E2E_TESTS=OFF -DVANTELO_WERROR=ON -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DCMAKE_C_FLAGS_DEBUG="-g1"
cmake --build build-asan -j "$JOBS"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$JOBS" --timeout 900 -LE 'e2e|device'

# Fuzzing: every target briefly, starting from its seeds.
if [ -n "$(ls fuzz/*/CMakeLists.txt 2>/dev/null)" ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTELO_FUZZ=ON \
    -DVANTELO_WERROR=ON
  cmake --build build-fuzz -j "$JOBS" --target vantelo_fuzzers
  ctest --test-dir build-fuzz --output-on-failure -j "$JOBS" --timeout 300 -L fuzz
fi
