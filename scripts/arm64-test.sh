#!/usr/bin/env bash
# Cross-builds the crypto tests for arm64 and runs them under qemu-user with
# every ARMv8 cryptography extension on (-cpu max), then once more with the
# processor-specific paths disabled. Needs the arm64 cross compiler, qemu-user
# and arm64 builds of zlib, GoogleTest and GMP (installed here on Debian).
# Death tests cannot re-execute themselves under qemu and are left out.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! dpkg-query -W -f='${Status}' zlib1g-dev:arm64 2>/dev/null | grep -q "install ok installed"; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo dpkg --add-architecture arm64
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq g++-aarch64-linux-gnu qemu-user zlib1g-dev:arm64 libgtest-dev:arm64 libgmp-dev:arm64 libexpat1-dev:arm64
fi

build=build-arm64
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=scripts/aarch64-toolchain.cmake \
  -DCMAKE_BUILD_TYPE=Release -DGMP_LIBRARY=/usr/lib/aarch64-linux-gnu/libgmp.so
cmake --build "$build" -j"$(nproc)" --target crypto_tests
export VELQUOR_TEST_DATA="$PWD/tests/data"
run() { qemu-aarch64 -L /usr/aarch64-linux-gnu -cpu max "$build/tests/crypto_tests" --gtest_filter='-*DeathTest.*' --gtest_brief=1; }
run
VELQUOR_TEST_CPU_MASK=0 run
