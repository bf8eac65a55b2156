#!/usr/bin/env bash
# Installs what is missing, builds the library and its tests, runs the whole
# suite, then builds and runs it again with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs the tests of objects on several threads
# under ThreadSanitizer, and the fuzz targets briefly.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
jobs=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/velquor-ccache}"

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600
}

echo "== build and test"
run_suite build -DVELQUOR_TESTS=ON -DVELQUOR_BENCH=ON
echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan -DVELQUOR_TESTS=ON -DVELQUOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
echo "== objects on several threads, with ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DVELQUOR_TESTS=ON -DVELQUOR_TSAN=ON -DVELQUOR_OBJC=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-tsan -j "$jobs" --target net_tests
TSAN_OPTIONS=halt_on_error=1 ./build-tsan/tests/net_tests --gtest_filter='ObjectsOnThreads.*'
echo "== fuzz targets, briefly (ASan and UBSan, libFuzzer)"
./scripts/fuzz.sh "${VELQUOR_FUZZ_SECONDS:-10}"
