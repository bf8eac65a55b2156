#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan and UBSan on) and runs them
# side by side, as many at once as there are processors, each for a bounded
# time: ./scripts/fuzz.sh [seconds-per-target] [target...]
# Each target's output is kept apart and printed as one block when the
# target ends; a target that fails (a crash, a leak, a sanitizer report) has
# its whole output printed and makes the run fail.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/phase.sh
seconds=${1:-30}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*/*_fuzz.cpp; do [ -e "$f" ] && targets+=("$(basename "$f" .cpp)"); done
fi

build_targets() {
  ./scripts/install-deps.sh
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVELQUOR_FUZZ=ON -DVELQUOR_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"
}

logs=build-fuzz/logs
fuzz_one() {
  local t=$1 corpus="build-fuzz/corpus/$1" seeds=()
  mkdir -p "$corpus"
  [ -d "fuzz/seeds/$t" ] && seeds=("fuzz/seeds/$t")
  "build-fuzz/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 "$corpus" "${seeds[@]}" > "$logs/$t.log" 2>&1
}

declare -A running=()  # pid -> target
failed=()
# Waits for one running target and prints its block.
reap_one() {
  local pid status=0
  wait -n -p pid || status=$?
  local t=${running[$pid]}
  unset "running[$pid]"
  if [ "$status" -eq 0 ]; then
    echo "== $t for ${seconds}s"
    tail -3 "$logs/$t.log"
  else
    echo "== $t FAILED (exit $status), its whole output:"
    cat "$logs/$t.log"
    failed+=("$t")
  fi
}

run_targets() {
  local slots t
  slots=$(nproc)
  rm -rf "$logs"
  mkdir -p "$logs"
  for t in "${targets[@]}"; do
    while [ ${#running[@]} -ge "$slots" ]; do reap_one; done
    fuzz_one "$t" &
    running[$!]=$t
  done
  while [ ${#running[@]} -gt 0 ]; do reap_one; done
  if [ ${#failed[@]} -gt 0 ]; then
    echo "== fuzz targets that failed: ${failed[*]}"
    return 1
  fi
}

phase "fuzz build" build_targets
phase "fuzz run" run_targets
