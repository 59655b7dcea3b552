#!/usr/bin/env bash
# The library and its test suite, warnings as errors, run by CTest.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/deps.sh
ensure_packages "${NUVUTILS_BUILD_PACKAGES[@]}"
build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUVUTILS_WARNINGS_AS_ERRORS=ON -DNUVUTILS_BUILD_STATIC=ON
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure
