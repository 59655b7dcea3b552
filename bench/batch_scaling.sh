#!/usr/bin/env bash
# Batch scaling of the tool's still conversion: the same set of copies of the
# PAL sample converted with --jobs 1 and with --jobs N, best of a few runs
# each, and the speed-up between the two (ideally N).
#
#   bench/batch_scaling.sh [TOOL] [N] [COPIES_PER_JOB] [RUNS]
#
# TOOL defaults to build/bench/tools/nuvutils/nuvutils, N to the number of
# cores (at most 8), COPIES_PER_JOB to 25 (so that process start-up does not
# hide the conversions), RUNS to 5. The copies live in a folder under
# TMPDIR. Each picture's time is mostly the system's file handling, not the
# conversion, so the speed-up can exceed N.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${1:-build/bench/tools/nuvutils/nuvutils}
cores=$(nproc)
jobs=${2:-$((cores < 8 ? cores : 8))}
per_job=${3:-25}
runs=${4:-5}
sample=samples/testcard_pal.tga
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/out"
count=$((jobs * per_job))
for ((i = 0; i < count; ++i)); do
    cp "$sample" "$work/in/picture$i.tga"
done

# Best wall time of RUNS conversions of all copies, in milliseconds.
best_ms() {
    local best=
    for ((run = 0; run < runs; ++run)); do
        rm -f "$work"/out/*
        local start end
        start=$(date +%s%N)
        "$tool" still --jobs "$1" -O "$work/out" "$work"/in/*.tga >/dev/null
        end=$(date +%s%N)
        local ms=$(((end - start) / 1000000))
        if [[ -z $best || $ms -lt $best ]]; then
            best=$ms
        fi
    done
    echo "$best"
}

one=$(best_ms 1)
many=$(best_ms "$jobs")
for ((i = 1; i < count; ++i)); do
    if ! cmp -s "$work/out/picture0.ybr" "$work/out/picture$i.ybr"; then
        echo "picture$i.ybr differs from picture0.ybr" >&2
        exit 1
    fi
done
echo "batch of $count copies of $sample, best of $runs runs, $cores cores"
echo "  --jobs 1:       $one ms"
echo "  --jobs $jobs:       $many ms"
awk -v one="$one" -v many="$many" -v jobs="$jobs" \
    'BEGIN { s = many > 0 ? one / many : 0; printf "  speed-up: %.2f (%.2f x %d jobs)\n", s, s / jobs, jobs }'
