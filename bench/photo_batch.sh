#!/usr/bin/env bash
# A batch of photos to still frames, the tool's everyday job: COUNT twelve-
# megapixel JPEG photos (4000 x 3000, smooth shapes with a photo's noise, about
# 4 MB each as from a phone,
# made here with libvips) converted with --jobs J for each J, beside
#   - the tool of an older commit (BASELINE, e.g. main's head before a change),
#     built here from `git archive`, when it is given;
#   - vipsthumbnail --size 720x576 of the same photos on J processes, which
#     decodes at a reduced size too and is the floor of this job.
# Prints the wall time and peak memory of each, and the ratios. With
# --repeat R each is run R times, in turn with the others, and the medians
# printed: the machine may be shared, and a median is steadier than one run.
#
#   bench/photo_batch.sh [--baseline REV] [--count COUNT] [--jobs "1 2 4 8 15"] [--repeat R]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages "${NUVUTILS_BUILD_PACKAGES[@]}" time

baseline=
count=200
repeat=1
job_counts="1 2 4 8 $(nproc)"
while [[ $# -gt 0 ]]; do
    case $1 in
    --baseline) baseline=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --jobs) job_counts=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
    esac
done

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVUTILS_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target nuvutils >/dev/null
tool=$(pwd)/$build/tools/nuvutils/nuvutils

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
old_tool=
if [[ -n $baseline ]]; then
    mkdir -p "$work/baseline"
    git archive "$baseline" | tar -x -C "$work/baseline"
    cmake -S "$work/baseline" -B "$work/baseline/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DNUVUTILS_BUILD_TESTS=OFF >/dev/null
    cmake --build "$work/baseline/build" -j "$(nproc)" --target nuvutils >/dev/null
    old_tool=$work/baseline/build/tools/nuvutils/nuvutils
fi

# One smooth picture of three Perlin noises, then each photo with its own
# sensor noise, so that no two photos are alike.
mkdir -p "$work/in" "$work/out"
vips perlin "$work/r.v" 4000 3000 --cell-size 400
vips perlin "$work/g.v" 4000 3000 --cell-size 150
vips perlin "$work/b.v" 4000 3000 --cell-size 60
vips bandjoin "$work/r.v $work/g.v $work/b.v" "$work/rgb.v"
vips linear "$work/rgb.v" "$work/smooth.v" 110 128
make_photo() {
    vips gaussnoise "$2/noise$1.v" 4000 3000 --sigma 6 --mean 0
    vips add "$2/smooth.v" "$2/noise$1.v" "$2/sum$1.v"
    vips cast "$2/sum$1.v" "$2/in/photo$1.jpg[Q=90]" uchar
    rm -f "$2/noise$1.v" "$2/sum$1.v"
}
export -f make_photo
seq 1 "$count" | xargs -P "$(nproc)" -I{} bash -c 'make_photo {} "$0"' "$work"
rm -f "$work"/*.v

# Runs a command, prints "SECONDS PEAK_MIB" of it (peak: the largest process).
measure() {
    rm -rf "$work/out" && mkdir -p "$work/out"
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || {
        cat "$work/stderr" >&2
        return 1
    }
    awk '{ printf "%s %d\n", $1, $2 / 1024 }' "$work/time"
}

# vipsthumbnail on J processes, each taking its share of the photos.
thumbnails() {
    local jobs=$1
    local per=$(((count + jobs - 1) / jobs))
    find "$work/in" -name '*.jpg' | sort | xargs -P "$jobs" -n "$per" \
        vipsthumbnail --size 720x576 -o "$work/out/%s.jpg"
}
export -f thumbnails
export work count

echo "batch of $count photos of 4000 x 3000 (JPEG, $(du -sm "$work/in" | cut -f1) MiB), $(nproc) cores," \
    "median of $repeat run(s)"
printf '%-6s %-22s %-22s %-22s %-10s %-10s\n' jobs "tool s (peak MiB)" "old tool s (peak MiB)" "vipsthumbnail s" old/tool vips/tool
# The median of the numbers given.
median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
for jobs in $job_counts; do
    news=() new_peaks=() olds=() old_peaks=() vipses=() vips_peaks=()
    for ((run = 0; run < repeat; run++)); do
        read -r new new_peak < <(measure "$tool" -q still --jobs "$jobs" -O "$work/out" "$work"/in/*.jpg)
        frames=$(find "$work/out" -name '*.ybr' | wc -l)
        if [[ $frames -ne $count ]]; then
            echo "the tool wrote $frames frames of $count" >&2
            exit 1
        fi
        news+=("$new") new_peaks+=("$new_peak")
        if [[ -n $old_tool ]]; then
            read -r old old_peak < <(measure "$old_tool" -q still --jobs "$jobs" -O "$work/out" "$work"/in/*.jpg)
            olds+=("$old") old_peaks+=("$old_peak")
        fi
        read -r vips vips_peak < <(measure bash -c "thumbnails $jobs")
        vipses+=("$vips") vips_peaks+=("$vips_peak")
    done
    new=$(median "${news[@]}") new_peak=$(median "${new_peaks[@]}")
    vips=$(median "${vipses[@]}") vips_peak=$(median "${vips_peaks[@]}")
    old=- old_peak=- old_ratio=-
    if [[ -n $old_tool ]]; then
        old=$(median "${olds[@]}") old_peak=$(median "${old_peaks[@]}")
        old_ratio=$(awk -v a="$old" -v b="$new" 'BEGIN { printf "%.2f", a / b }')
    fi
    vips_ratio=$(awk -v a="$vips" -v b="$new" 'BEGIN { printf "%.2f", a / b }')
    printf '%-6s %-22s %-22s %-22s %-10s %-10s\n' "$jobs" "$new ($new_peak)" "$old ($old_peak)" \
        "$vips ($vips_peak)" "$old_ratio" "$vips_ratio"
done
echo "old/tool: how many times faster the tool is than the old one (target: 2 or more)"
echo "vips/tool: vipsthumbnail's time over the tool's (target: 1 or more)"
