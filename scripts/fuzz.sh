#!/usr/bin/env bash
# Bounded fuzz runs of every harness (fuzz/README.md). Builds the libFuzzer harnesses with clang
# into build-fuzz/ and runs each for SECONDS (default 60), seeded from fuzz/seeds/,
# fuzz/regressions/ and the shared TIFF corpus. New inputs accumulate in fuzz/corpus-work/
# (not committed), so later runs go on from where earlier ones stopped.
#
# Exits non-zero when a harness finds a crash, a hang, a leak, a memory blow-up or a sanitizer
# report; the input that did it is in build-fuzz/findings/<harness>/.
#
#   scripts/fuzz.sh [SECONDS]
#   TESSCONV_FUZZ_HARNESSES="page_copier load_image" scripts/fuzz.sh 600   # some harnesses only
#   TESSCONV_FUZZ_JOBS=2 scripts/fuzz.sh 3600                             # parallel workers
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
harnesses="${TESSCONV_FUZZ_HARNESSES:-command_line page_count page_copier load_image fax_reader deflate_walk}"
jobs="${TESSCONV_FUZZ_JOBS:-1}"
corpus="${TESSCONV_CORPUS_DIR:-$(pwd)/../shared/corpus}"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed; fuzzing skipped"
  exit 0
fi

targets=()
for h in $harnesses; do targets+=("${h}_fuzzer"); done
# Assertions stay on (no NDEBUG): a broken assertion is a finding too.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTESSCONV_FUZZ=ON -DTESSCONV_TESTS=OFF
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"

# The harnesses write their inputs to a private folder in memory, removed however they end.
scratch_base=/dev/shm
[ -d "$scratch_base" ] && [ -w "$scratch_base" ] || scratch_base="${TMPDIR:-/tmp}"
scratch="$(mktemp -d "$scratch_base/tessconv-fuzz-run-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
export TESSCONV_FUZZ_SCRATCH="$scratch"
# Leaks are faults; a sanitizer report stops the harness with its input saved.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:allocator_may_return_null=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

root="$(pwd)"
# Parallel workers write their logs (fuzz-N.log) into the current folder, so every harness runs
# in its findings folder.
parallel=()
if [ "$jobs" -gt 1 ]; then parallel=(-jobs="$jobs" -workers="$jobs"); fi

failed=()
for h in $harnesses; do
  work="$root/fuzz/corpus-work/$h"
  findings="$root/build-fuzz/findings/$h"
  mkdir -p "$work" "$findings"
  seeds=()
  for d in "$root/fuzz/seeds/$h" "$root/fuzz/regressions/$h"; do
    [ -d "$d" ] && seeds+=("$d")
  done
  case "$h" in
    command_line)
      options=(-dict="$root/fuzz/command_line.dict" -max_len=70000)
      ;;
    fax_reader | deflate_walk)
      options=(-max_len=65536)  # coded data alone: no TIFF seeds or dictionary
      ;;
    *)
      options=(-dict="$root/fuzz/tiff.dict" -max_len=1048576)
      for d in "$corpus/real" "$corpus/ojpeg"; do
        [ -d "$d" ] && seeds+=("$d")
      done
      ;;
  esac
  echo "== fuzzing $h for ${seconds}s"
  # -timeout: an input that takes longer is a hang. -rss_limit_mb and -malloc_limit_mb: memory a
  # hostile file makes the converter take beyond its own page limits is a fault too.
  if ! (cd "$findings" && exec "$root/build-fuzz/fuzz/${h}_fuzzer" "${options[@]}" \
      -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
      "${parallel[@]}" -print_final_stats=1 \
      -artifact_prefix="$findings/" "$work" "${seeds[@]}") \
      > "$findings.log" 2>&1; then
    failed+=("$h")
    tail -n 60 "$findings.log"
  else
    grep -E "^stat::number_of_executed_units|^#[0-9]+ *DONE" "$findings.log" || true
  fi
done

if [ "${#failed[@]}" -ne 0 ]; then
  echo "fuzz: findings in: ${failed[*]} (inputs in build-fuzz/findings/)" >&2
  exit 1
fi
echo "fuzz: no findings"
