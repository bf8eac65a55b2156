#!/usr/bin/env bash
# Installs what is missing, builds the library and its tests, runs the whole
# suite, then builds and runs it again with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs the tests of objects on several threads
# under ThreadSanitizer, then runs the fuzz targets briefly. Every pass runs
# also when an earlier one failed (a test pass only when its build
# succeeded); the end lists each pass with its result and wall time, the
# slowest tests, the skipped tests of each test pass with their reasons and
# the failed ones, and the script exits non-zero when any pass failed. Only
# a failed install ends the run before the other passes.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/phase.sh

jobs=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/velquor-ccache}"
VELQUOR_PHASE_TIMES=$(mktemp)
export VELQUOR_PHASE_TIMES
run_start=$SECONDS
rm -f build/skipped.txt build-asan/skipped.txt build/failed.txt build-asan/failed.txt
failed=()
test_reports=()
report() {
  echo "== every phase: wall time and result"
  cat "$VELQUOR_PHASE_TIMES"
  printf '%-16s %5d s\n' total $((SECONDS - run_start))
  rm -f "$VELQUOR_PHASE_TIMES"
  local f
  for f in "${test_reports[@]}"; do [ ! -f "$f" ] || cat "$f"; done
  if [ ${#failed[@]} -gt 0 ]; then
    echo "== failed: ${failed[*]}"
  else
    echo "== every phase passed"
  fi
}
trap report EXIT

# run NAME COMMAND...: one phase, remembered when it fails.
run() {
  phase "$@" || failed+=("$1")
}
# Marks a phase that cannot run because the one it needs failed.
not_run() {
  echo "== $1: not run, $2 failed"
  printf '%-16s %5s    %s\n' "$1" - "not run ($2 failed)" >> "$VELQUOR_PHASE_TIMES"
  failed+=("$1")
}
ran() {
  local f
  for f in "${failed[@]}"; do [ "$f" != "$1" ] || return 1; done
  return 0
}

build_tree() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null && cmake --build "$dir" -j "$jobs"
}

# Every test carries its own timeout (tests/CMakeLists.txt); --timeout is the
# budget of any that does not. The slowest tests are listed after the run,
# the skipped ones (with what each printed as its reason) at the end.
test_tree() {
  local dir=$1 status=0
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 120 | tee "$dir/ctest.log" || status=$?
  echo "-- slowest tests of $dir"
  grep -E '^ *[0-9]+/[0-9]+ +Test +#' "$dir/ctest.log" | awk '{ printf "%10.2f s  %s\n", $(NF-1), $4 }' |
    sort -rn | awk 'NR <= 10' || true
  python3 scripts/skipped_tests.py "$dir" > "$dir/skipped.txt" || true
  # The failed ones are named again at the end, which is all that a log
  # shown only by its tail (the fresh root's) keeps of them.
  sed -n "/^The following tests FAILED:/,/^Errors while running CTest/{s/^/$dir: /;p}" "$dir/ctest.log" \
    > "$dir/failed.txt" || true
  return "$status"
}

# Only net_tests and web_tests are built under ThreadSanitizer (-O0: a minute
# and a half on four cores without ccache for net_tests), for the tests of
# objects on several threads and of the uploads whose reads and digests run
# on a worker thread.
thread_tests() {
  cmake -S . -B build-tsan -G Ninja -DVELQUOR_TESTS=ON -DVELQUOR_TSAN=ON -DVELQUOR_OBJC=OFF \
    -DCMAKE_BUILD_TYPE=Debug >/dev/null &&
    cmake --build build-tsan -j "$jobs" --target net_tests web_tests &&
    TSAN_OPTIONS=halt_on_error=1 ./build-tsan/tests/net_tests --gtest_filter='ObjectsOnThreads.*' &&
    TSAN_OPTIONS=halt_on_error=1 ./build-tsan/tests/web_tests \
      --gtest_filter='CloudUploadPath.*:CloudTransferPeer.Fragmented*:S3ObjectPeer.SingleOrMultipart*:S3ObjectPeer.Interrupted*:S3OnThreads.*'
}

# A full run keeps four build trees; the free space is printed first, since
# a full disk shows up only as a failing compiler or linker.
df -h . | awk 'NR == 2 { print "== free disk space: " $4 " of " $2 }'
# Without what the install brings, the tests would fail or skip for want of
# it: a failed install ends the run (its last line names the step).
run install ./scripts/install-deps.sh
ran install || exit 1
run build build_tree build -DVELQUOR_TESTS=ON -DVELQUOR_BENCH=ON
test_reports+=(build/skipped.txt build/failed.txt)
if ran build; then run test test_tree build; else not_run test build; fi
run "sanitizer build" build_tree build-asan -DVELQUOR_TESTS=ON -DVELQUOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
test_reports+=(build-asan/skipped.txt build-asan/failed.txt)
if ran "sanitizer build"; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run "sanitizer test" test_tree build-asan
else
  not_run "sanitizer test" "sanitizer build"
fi
run "thread test" thread_tests
# scripts/fuzz.sh adds its own phases (build, run) to the list.
./scripts/fuzz.sh "${VELQUOR_FUZZ_SECONDS:-10}" || failed+=(fuzz)
[ ${#failed[@]} -eq 0 ]
