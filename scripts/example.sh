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
cmake -S . -B build-example -G Ninja -DVELQUOR_TESTS=OFF >/dev/null
cmake --build build-example --target velquor examples_all -j "$(nproc)"
./build-example/examples/json_example "$@"
echo
./build-example/examples/xml_example
echo
./build-example/examples/mime_roundtrip
echo
./build-example/examples/netcode_files
echo
./build-example/examples/component_info
echo
./build-example/examples/udp_echo_example
echo
./build-example/examples/tftp_example
