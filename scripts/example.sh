#!/usr/bin/env bash
# Builds the library and runs the example host program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DVELQUOR_TESTS=OFF >/dev/null
cmake --build build --target velquor examples_all -j "$(nproc)"
./build/examples/component_info "$@"
