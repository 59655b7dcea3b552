#!/usr/bin/env bash
# The main job on the project's sample pictures: installs what the build needs,
# builds in Release, converts a PAL and an NTSC still and an OSD overlay, and
# renders a preview PNG of each, all into out/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages "${NUVUTILS_BUILD_PACKAGES[@]}"
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVUTILS_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
tool="$build/tools/nuvutils/nuvutils"
mkdir -p out
"$tool" still samples/testcard_pal.tga -o out/testcard_pal.ybr --format pal --preview out/testcard_pal_preview.png
"$tool" still samples/testcard_ntsc.tga -o out/testcard_ntsc.ybr --format ntsc --preview out/testcard_ntsc_preview.png
"$tool" osd samples/menu.png -o out/menu.osd --preview out/menu_preview.png
echo
echo "Outputs in $(pwd)/out:"
for file in testcard_pal.ybr testcard_ntsc.ybr menu.osd; do
    printf '  %-28s %s\n' "$file" "$(stat -c %s "out/$file") bytes"
done
for file in testcard_pal_preview.png testcard_ntsc_preview.png menu_preview.png; do
    printf '  %-28s %s\n' "$file" "preview"
done
echo "The tool is $tool; try '$tool --help'."
