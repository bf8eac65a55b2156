#!/usr/bin/env bash
# Builds the library and runs the example host programs: the JSON example
# (arguments are passed on: a JSON text or a file name; none parses its
# bundled sample), then the component information.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DVELQUOR_TESTS=OFF >/dev/null
cmake --build build --target velquor examples_all -j "$(nproc)"
./build/examples/json_example "$@"
./build/examples/component_info
