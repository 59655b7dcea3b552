#!/usr/bin/env bash
# The whole unit suite under ThreadSanitizer: the tests that run the library on
# many threads at once, and every other one, which may start threads too.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/deps.sh
ensure_packages "${NUVUTILS_BUILD_PACKAGES[@]}"
build=build/tsan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUVUTILS_WARNINGS_AS_ERRORS=ON \
    -DCMAKE_C_FLAGS="-fsanitize=thread" -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread"
cmake --build "$build" -j "$(nproc)" --target nuvutils_tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# In shards side by side, as the suite takes minutes on one core; every test
# runs in exactly one shard.
shards=8
logs=$build/shard-logs
rm -rf "$logs"
mkdir -p "$logs"
pids=()
for ((shard = 0; shard < shards; ++shard)); do
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard "$build/tests/nuvutils_tests" >"$logs/$shard.log" 2>&1 &
    pids+=($!)
done
status=0
for ((shard = 0; shard < shards; ++shard)); do
    if ! wait "${pids[$shard]}"; then
        echo "=== shard $shard of $shards failed:"
        cat "$logs/$shard.log"
        status=1
    fi
done
ran=$(awk '/^\[==========\] [0-9]+ tests? from .* ran\./ { sum += $2 } END { print sum + 0 }' "$logs"/*.log)
echo "thread sanitizer: $ran tests in $shards shards"
exit $status
