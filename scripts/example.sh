#!/usr/bin/env bash
# Builds the library and runs the example host programs: the JSON example
# (arguments are passed on: a JSON text or a file name; none parses its
# bundled sample), the XML example on its bundled sample, the MIME round trip
# and the NetCode file round trips, the component information, then the
# network examples on loopback: UDP echo (a peer of its own) and a TFTP
# server and client in one program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DVELQUOR_TESTS=OFF >/dev/null
cmake --build build --target velquor examples_all -j "$(nproc)"
./build/examples/json_example "$@"
echo
./build/examples/xml_example
echo
./build/examples/mime_roundtrip
echo
./build/examples/netcode_files
echo
./build/examples/component_info
echo
./build/examples/udp_echo_example
echo
./build/examples/tftp_example
