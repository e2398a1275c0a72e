#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite:
#   1. the normal build and every test (ctest);
#   2. the same suite built with AddressSanitizer + UndefinedBehaviorSanitizer (+ LeakSanitizer);
#   3. short, bounded fuzz runs when clang is available (fuzz/README.md has the long command);
#   4. the Windows build, tessconv.exe, and its tests under wine (scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

jobs=$(nproc)

echo "== build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSCONV_TESTS=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

if [ "${TESSCONV_SKIP_SANITIZE:-0}" != "1" ]; then
  echo "== sanitizer build and test"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSCONV_SANITIZE=ON -DTESSCONV_TESTS=ON
  cmake --build build-asan -j "$jobs"
  # Every process writes its reports into one folder: the test executables and also the
  # converter binaries they start, whose reports would otherwise only reach a test's captured
  # output. Any report fails the run, whether or not a test noticed it.
  reports="$(pwd)/build-asan/sanitizer-reports"
  rm -rf "$reports"
  mkdir -p "$reports"
  status=0
  ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:log_path=$reports/asan" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan" \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" || status=$?
  if [ -n "$(ls -A "$reports")" ]; then
    echo "sanitizer reports:" >&2
    for f in "$reports"/*; do echo "--- $f" >&2; cat "$f" >&2; done
    status=1
  fi
  [ "$status" -eq 0 ] || exit "$status"
fi

if [ -x scripts/fuzz.sh ] && [ "${TESSCONV_SKIP_FUZZ:-0}" != "1" ]; then
  echo "== bounded fuzz runs"
  ./scripts/fuzz.sh "${TESSCONV_FUZZ_SECONDS:-60}"
fi

if [ "${TESSCONV_SKIP_WINDOWS:-0}" != "1" ]; then
  echo "== Windows build and test under wine"
  ./scripts/test-windows.sh
fi
