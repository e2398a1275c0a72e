#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite:
#   1. the normal build and every test (ctest);
#   2. the same suite built with AddressSanitizer + UndefinedBehaviorSanitizer (+ LeakSanitizer);
#   3. short, bounded fuzz runs when clang is available (fuzz/README.md has the long command).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

jobs=$(nproc)

echo "== build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

if [ "${TESSCONV_SKIP_SANITIZE:-0}" != "1" ]; then
  echo "== sanitizer build and test"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSCONV_SANITIZE=ON
  cmake --build build-asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
fi

if [ -x scripts/fuzz.sh ] && [ "${TESSCONV_SKIP_FUZZ:-0}" != "1" ]; then
  echo "== bounded fuzz runs"
  ./scripts/fuzz.sh "${TESSCONV_FUZZ_SECONDS:-60}"
fi
