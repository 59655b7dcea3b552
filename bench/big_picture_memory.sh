#!/usr/bin/env bash
# Memory of the tool on very big pictures: one 16000 x 16000 PNG to a still
# frame (peak resident memory, beside vipsthumbnail of the same picture), then
# eight of them at once with --jobs 8 under an address-space limit of
# `ulimit -v 6000000`, which must all convert; and four run-length Targa
# images of 6000 x 6000, which ImageMagick decodes whole, with --jobs 4 under
# `ulimit -v 2500000`, where the batch's memory budget must hold them back.
#
#   bench/big_picture_memory.sh [TOOL]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages "${NUVUTILS_BUILD_PACKAGES[@]}" time
tool=${1:-}
if [[ -z $tool ]]; then
    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVUTILS_BUILD_TESTS=OFF >/dev/null
    cmake --build build/bench -j "$(nproc)" --target nuvutils >/dev/null
    tool=build/bench/tools/nuvutils/nuvutils
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Concentric rings, which compress well but are no flat colour.
vips zone "$work/zone.v" 16000 16000 --uchar
vips colourspace "$work/zone.v" "$work/big.png" srgb
rm -f "$work/zone.v"
mkdir -p "$work/eight" "$work/out"
for i in 1 2 3 4 5 6 7 8; do
    ln -s ../big.png "$work/eight/big$i.png"
done

peak_mib() { awk '{ printf "%d", $1 / 1024 }' "$work/time"; }
/usr/bin/time -f "%M" -o "$work/time" "$tool" -q still "$work/big.png" -o "$work/out/big.ybr"
tool_peak=$(peak_mib)
/usr/bin/time -f "%M" -o "$work/time" vipsthumbnail "$work/big.png" --size 720x576 -o "$work/out/thumb.jpg"
vips_peak=$(peak_mib)
echo "16000 x 16000 PNG ($(du -m "$work/big.png" | cut -f1) MiB): tool ${tool_peak} MiB peak, vipsthumbnail ${vips_peak} MiB (target: 400)"
# batch_under_limit WHAT LIMIT JOBS NAME INPUT...: converts the inputs on JOBS
# jobs under `ulimit -v LIMIT` and fails unless every one gave its frame
# (frames are named NAME?.ybr).
batch_under_limit() {
    local what=$1 limit=$2 jobs=$3 name=$4 frames seconds peak
    shift 4
    (
        ulimit -v "$limit"
        /usr/bin/time -f "%e %M" -o "$work/time" "$tool" -q still --jobs "$jobs" -O "$work/out" "$@"
    )
    frames=$(find "$work/out" -name "$name?.ybr" | wc -l)
    read -r seconds peak <"$work/time"
    echo "$what, --jobs $jobs, ulimit -v $limit: $frames of $# converted in $seconds s, $((peak / 1024)) MiB peak"
    test "$frames" -eq $#
}
batch_under_limit "eight of them" 6000000 8 big "$work"/eight/*.png

vips zone "$work/zone.v" 6000 6000 --uchar
vips colourspace "$work/zone.v" "$work/ring.png" srgb
convert "$work/ring.png" -compress RLE "$work/ring.tga"
rm -f "$work/zone.v" "$work/ring.png"
mkdir -p "$work/four"
for i in 1 2 3 4; do
    ln -s ../ring.tga "$work/four/ring$i.tga"
done
batch_under_limit "four 6000 x 6000 run-length Targa images" 2500000 4 ring "$work"/four/*.tga
