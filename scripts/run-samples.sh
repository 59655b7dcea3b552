#!/usr/bin/env bash
# The main job on the project's sample pictures: installs what the library and
# the tool need, builds the two in Release (nothing else: no tests, benchmark
# or fuzzing helpers), converts a PAL and an NTSC still, a photo (stored on its
# side with an EXIF orientation) at both aspects and fits, and an OSD overlay,
# renders a preview PNG of each, and converts the whole samples folder at once,
# all into out/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages "${NUVUTILS_LIBRARY_PACKAGES[@]}" "${NUVUTILS_TOOL_PACKAGES[@]}"
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVUTILS_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target nuvutils
tool="$build/tools/nuvutils/nuvutils"
mkdir -p out
"$tool" still samples/testcard_pal.tga -o out/testcard_pal.ybr --format pal --preview out/testcard_pal_preview.png
"$tool" still samples/testcard_ntsc.tga -o out/testcard_ntsc.ybr --format ntsc --preview out/testcard_ntsc_preview.png
# The photo upright and whole at 4:3; filling a 16:9 frame; whole in a 16:9
# NTSC frame with white bars. The test card as an OSD overlay, quantised to
# 16 colours.
"$tool" still samples/photo.png -o out/photo.ybr --preview out/photo_preview.png
"$tool" still samples/photo.png -o out/photo_16x9.ybr --aspect 16:9 --fit cover --preview out/photo_16x9_preview.png
"$tool" still samples/photo.png -o out/photo_ntsc.ybr --format ntsc --aspect 16:9 --background white \
    --preview out/photo_ntsc_preview.png
"$tool" osd samples/menu.png -o out/menu.osd --preview out/menu_preview.png
"$tool" osd samples/testcard_pal.png -o out/testcard.osd --quantize --preview out/testcard_osd_preview.png
# The photo's frame as the screen shows it, with its safe areas, and with the
# menu overlay over it at its blend levels.
"$tool" preview out/photo.ybr -o out/photo_safe_areas.png --safe-area
"$tool" preview out/photo.ybr --osd out/menu.osd -o out/photo_with_menu.png
# A folder stands for the pictures in it and below; the test card is there as
# a Targa and a PNG, so each frame keeps its input's extension in its name.
"$tool" still samples -O out/samples --keep-extension
echo
echo "Outputs in $(pwd)/out:"
for file in testcard_pal.ybr testcard_ntsc.ybr photo.ybr photo_16x9.ybr photo_ntsc.ybr menu.osd testcard.osd; do
    printf '  %-28s %s\n' "$file" "$(stat -c %s "out/$file") bytes"
done
for file in testcard_pal_preview.png testcard_ntsc_preview.png photo_preview.png photo_16x9_preview.png \
    photo_ntsc_preview.png menu_preview.png testcard_osd_preview.png photo_safe_areas.png photo_with_menu.png; do
    printf '  %-28s %s\n' "$file" "preview"
done
echo "The tool is $tool; try '$tool --help'."
