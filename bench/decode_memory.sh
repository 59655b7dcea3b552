#!/usr/bin/env bash
# The memory of every process of the tool against the limit it states: the
# peak resident memory (VmHWM, sampled from /proc) of the tool's own process
# and of its largest decoding worker, for still, osd and info on a 16000 x
# 16000 RGB PNG of concentric rings stored uncompressed (769 MB) with
# --decode-memory 200, and a 40000 x 40000 PNG bomb (4.7 MB, one colour: osd
# refuses it, as a picture of few colours is decoded whole to keep them) and
# fifteen /dev/zero streams with the defaults. Each line ends with the limit and the slack (worker peak less
# the limit; negative: below it).
#
#   bench/decode_memory.sh [TOOL]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages "${NUVUTILS_BUILD_PACKAGES[@]}"
tool=${1:-}
if [[ -z $tool ]]; then
    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVUTILS_BUILD_TESTS=OFF >/dev/null
    cmake --build build/bench -j "$(nproc)" --target nuvutils >/dev/null
    tool=build/bench/tools/nuvutils/nuvutils
fi
tool=$(realpath "$tool")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
vips zone "$work/zone.v" 16000 16000 --uchar
vips colourspace "$work/zone.v" "$work/big.v" srgb
vips pngsave "$work/big.v" "$work/big.png" --compression 0
vips black "$work/bomb.v" 40000 40000 --bands 3
vips pngsave "$work/bomb.v" "$work/bomb.png" --compression 9
rm -f "$work"/*.v
for i in $(seq 15); do ln -s /dev/zero "$work/zero$i"; done

# peaks COMMAND...: "TOOL_MIB WORKER_MIB STATUS" of the command.
peaks() {
    PYTHONPATH=tools/nuvutils/tests python3 - "$@" <<'PY'
import sys
from process_peaks import ProcessPeaks
peaks = ProcessPeaks(sys.argv[1:])
result = peaks.wait(timeout=3600)
print(peaks.tool_mib(), peaks.workers_mib(), result.returncode)
PY
}
printf '%-58s %-10s %-10s %-7s %-9s %s\n' case "tool MiB" "worker MiB" status "limit MiB" "slack MiB"
row() {
    local what=$1 limit=$2
    shift 2
    read -r tool_mib worker_mib status < <(peaks "$@")
    printf '%-58s %-10s %-10s %-7s %-9s %s\n' "$what" "$tool_mib" "$worker_mib" "$status" "$limit" \
        "$((worker_mib - limit))"
}
row "16000 x 16000 PNG, still --decode-memory 200" 200 "$tool" still "$work/big.png" -o "$work/x.ybr" --decode-memory 200
row "16000 x 16000 PNG, osd --quantize --pad --decode-memory 200" 200 \
    "$tool" osd "$work/big.png" -o "$work/x.osd" --quantize --pad --decode-memory 200
row "16000 x 16000 PNG, info --decode-memory 200" 200 "$tool" info "$work/big.png" --decode-memory 200
row "40000 x 40000 PNG bomb, still" 512 "$tool" still "$work/bomb.png" -o "$work/x.ybr"
row "40000 x 40000 PNG bomb, osd --quantize --pad" 512 "$tool" osd "$work/bomb.png" -o "$work/x.osd" --quantize --pad
row "15 x /dev/zero, still --jobs 15 --max-stream 64 (fail)" 512 \
    "$tool" still --jobs 15 --max-stream 64 "$work"/zero* -O "$work/out"
