#!/usr/bin/env bash
# Builds the library and the HTTP example and runs it: the example starts
# nginx over https on a free loopback port with a fresh self-signed
# certificate (in a scratch folder that goes away afterwards), fetches a page
# from it and prints the events as they arrive. Nothing outside the machine
# is needed. Arguments are passed on: a URL and the PEM file of the server's
# certificate fetch from another server instead.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build-example -G Ninja -DVELQUOR_TESTS=OFF >/dev/null
cmake --build build-example --target velquor http_example -j "$(nproc)"
./build-example/examples/http_example "$@"
