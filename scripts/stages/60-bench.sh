#!/usr/bin/env bash
# The benchmark, built in Release with its peers (libyuv, swscale), runs one
# quick round: its output check must pass; the times are printed, not judged.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/deps.sh
ensure_packages "${NUVUTILS_BUILD_PACKAGES[@]}" "${NUVUTILS_BENCH_PACKAGES[@]}"
# The install stage's Release build, configured the same, so that after it
# only what the benchmark's peers change is built again.
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVUTILS_WARNINGS_AS_ERRORS=ON -DNUVUTILS_BUILD_TESTS=OFF \
    -DNUVUTILS_BUILD_STATIC=ON
cmake --build "$build" -j "$(nproc)" --target nuvutils_bench
"$build/bench/nuvutils_bench" --quick
# The forced scalar path through the same check.
NUVUTILS_FORCE_SCALAR=1 "$build/bench/nuvutils_bench" --quick --only "720x576 24-bit"
