#!/usr/bin/env bash
# Builds both fuzz targets with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and fuzzes each for a short while from the
# committed seeds. Any finding fails the run and is left in build/fuzz/findings.
# FUZZ_SECONDS sets the time per target (default 60).
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/deps.sh
ensure_packages "${NUVUTILS_BUILD_PACKAGES[@]}" "${NUVUTILS_FUZZ_PACKAGES[@]}"
build=build/fuzz
seconds="${FUZZ_SECONDS:-60}"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O2"
flags+=" -fsanitize-coverage-ignorelist=$PWD/fuzz/coverage_ignorelist.txt"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DNUVUTILS_BUILD_FUZZERS=ON -DNUVUTILS_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target bmp2osd_fuzzer tga2ybr_fuzzer

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pids=()
for target in bmp2osd tga2ybr; do
    work="$build/work/$target"
    findings="$build/findings/$target"
    rm -rf "$work"
    mkdir -p "$work" "$findings"
    cp fuzz/corpus/"$target"/* "$work"/
    "$build/fuzz/${target}_fuzzer" "$work" -dict="fuzz/$target.dict" -max_total_time="$seconds" \
        -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" \
        >"$build/$target.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
    target=$([ "$i" -eq 0 ] && echo bmp2osd || echo tga2ybr)
    if ! wait "${pids[$i]}"; then
        echo "fuzzing $target found a problem:"
        tail -n 40 "$build/$target.log"
        status=1
    fi
    grep -E 'stat::number_of_executed_units|Done [0-9]+ runs' "$build/$target.log" | sed "s/^/$target: /" || true
done
exit "$status"
