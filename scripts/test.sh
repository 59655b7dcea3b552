#!/usr/bin/env bash
# Builds and runs every test: each stage in scripts/stages. Installs what they
# all need first, in one go. The stages that spend most of their time waiting
# (fuzzing for a fixed time, the Windows programs under Wine) run beside the
# others, each into a log of its own that is shown when it ends; the rest run
# one after another and stop the run at the first failure. Each stage also
# runs alone: bash scripts/stages/NAME.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh

start=$SECONDS
ensure_packages "${NUVUTILS_BUILD_PACKAGES[@]}" "${NUVUTILS_CLANG_PACKAGES[@]}" "${NUVUTILS_FUZZ_PACKAGES[@]}" \
    "${NUVUTILS_BENCH_PACKAGES[@]}" "${NUVUTILS_AARCH64_PACKAGES[@]}" "${NUVUTILS_WASM_PACKAGES[@]}" \
    "${NUVUTILS_WEB_PACKAGES[@]}" "${NUVUTILS_PYTHON_PACKAGES[@]}"
ensure_npm
ensure_windows_packages

beside=(30-fuzz.sh 40-windows-dll.sh)
logs=build/stage-logs
rm -rf "$logs"
mkdir -p "$logs"
pids=()
for stage in "${beside[@]}"; do
    bash "scripts/stages/$stage" >"$logs/$stage.log" 2>&1 &
    pids+=($!)
done
stop_beside() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
}
trap stop_beside EXIT

for stage in scripts/stages/*.sh; do
    name=${stage##*/}
    if [[ " ${beside[*]} " == *" $name "* ]]; then
        continue
    fi
    began=$SECONDS
    echo "=== $name"
    bash "$stage"
    echo "=== $name: $((SECONDS - began)) s"
done

failed=0
for i in "${!beside[@]}"; do
    if wait "${pids[$i]}"; then
        echo "=== ${beside[$i]} (ran beside the others)"
    else
        echo "=== ${beside[$i]} (ran beside the others) FAILED"
        failed=1
    fi
    cat "$logs/${beside[$i]}.log"
done
trap - EXIT
if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "=== all stages passed in $((SECONDS - start)) s"
