#!/usr/bin/env bash
# The library and its test suite cross-built for 64-bit ARM Linux, with
# GoogleTest built from its sources for the target, and run by CTest under
# qemu-user. The x86 kernel levels are skipped there with their reason (not on
# this machine); the host program loads the ARM shared object and compares
# every export's output with the frames committed in tests/fixtures/host, and
# the frame checksums in the suite are those of x86-64, so the frames are the
# same bytes on both.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/deps.sh
ensure_packages "${NUVUTILS_AARCH64_PACKAGES[@]}"
build=build/aarch64
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake \
    -DNUVUTILS_WARNINGS_AS_ERRORS=ON -DNUVUTILS_BUILD_TESTS=ON -DNUVUTILS_GTEST_SOURCE_DIR=/usr/src/googletest
cmake --build "$build" -j "$(nproc)"
aarch64-linux-gnu-readelf -h "$build/tests/nuvutils_tests" | grep -q "Machine: *AArch64"
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure
