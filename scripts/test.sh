#!/usr/bin/env bash
# Installs what is missing, builds the library and its tests, runs the whole
# suite, then builds and runs it again with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs the tests of objects on several threads
# under ThreadSanitizer, then runs the fuzz targets briefly. Prints the wall
# time of every phase and the slowest tests of each pass.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/phase.sh

jobs=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/velquor-ccache}"
VELQUOR_PHASE_TIMES=$(mktemp)
export VELQUOR_PHASE_TIMES
run_start=$SECONDS
# The phases that ended, also when one fails.
report_times() {
  echo "== wall time of each phase"
  cat "$VELQUOR_PHASE_TIMES"
  printf '%-16s %5d s\n' total $((SECONDS - run_start))
  rm -f "$VELQUOR_PHASE_TIMES"
}
trap report_times EXIT

build_tree() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# Every test carries its own timeout (tests/CMakeLists.txt); --timeout is the
# budget of any that does not. The slowest tests are listed after the run.
test_tree() {
  local dir=$1 status=0
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 120 | tee "$dir/ctest.log" || status=$?
  echo "-- slowest tests of $dir"
  grep -E '^ *[0-9]+/[0-9]+ +Test +#' "$dir/ctest.log" | awk '{ printf "%10.2f s  %s\n", $(NF-1), $4 }' |
    sort -rn | awk 'NR <= 10' || true
  return "$status"
}

# Only net_tests is built under ThreadSanitizer (-O0: a minute and a half on
# four cores without ccache), for its tests of objects on several threads.
thread_tests() {
  cmake -S . -B build-tsan -G Ninja -DVELQUOR_TESTS=ON -DVELQUOR_TSAN=ON -DVELQUOR_OBJC=OFF \
    -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build build-tsan -j "$jobs" --target net_tests
  TSAN_OPTIONS=halt_on_error=1 ./build-tsan/tests/net_tests --gtest_filter='ObjectsOnThreads.*'
}

phase install ./scripts/install-deps.sh
phase build build_tree build -DVELQUOR_TESTS=ON -DVELQUOR_BENCH=ON
phase test test_tree build
phase "sanitizer build" build_tree build-asan -DVELQUOR_TESTS=ON -DVELQUOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  phase "sanitizer test" test_tree build-asan
phase "thread test" thread_tests
./scripts/fuzz.sh "${VELQUOR_FUZZ_SECONDS:-10}"
