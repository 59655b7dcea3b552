"""A still frame from a photo and an overlay from a menu drawn with Pillow.

    python3 examples/python/still_and_overlay.py [--photo PICTURE] [--out FOLDER]

Writes FOLDER/photo.ybr (the frame, 622080 bytes) and FOLDER/menu.osd (the
overlay) and prints what it made. Needs Pillow, and the library where the
package finds it (NUVUTILS_LIBRARY, a packaged copy or the system).
"""
import argparse
import os
import sys
from pathlib import Path

from PIL import Image, ImageDraw

import nuvutils

SAMPLE_PHOTO = Path(__file__).resolve().parents[2] / "samples" / "photo.png"

# The menu's palette: index 0 is the see-through background.
BACKGROUND, PANEL, TEXT, HIGHLIGHT = 0, 1, 2, 3
PALETTE = [(0, 0, 0), (20, 30, 90), (255, 255, 255), (250, 200, 0)]
# Background invisible, the panel half see-through, text and highlight opaque.
LEVELS = [4, 2, 0, 0] + [0] * 12


def draw_menu(width=720, height=576):
    """A menu of three entries, the second one chosen, as a 4-colour P image."""
    menu = Image.new("P", (width, height), BACKGROUND)
    menu.putpalette([value for colour in PALETTE for value in colour])
    draw = ImageDraw.Draw(menu)
    draw.rounded_rectangle((200, 150, 520, 430), radius=24, fill=PANEL)
    for row, entry in enumerate(("Play", "Chapters", "Settings")):
        top = 180 + row * 80
        if row == 1:
            draw.rectangle((230, top, 490, top + 56), fill=HIGHLIGHT)
        draw.text((260, top + 20), entry, fill=BACKGROUND if row == 1 else TEXT)
    return menu


class ProgressLine:
    """Prints the conversion's progress on one line, in steps of 10 %."""

    def __init__(self):
        self.shown = -10

    def __call__(self, percent):
        if percent >= self.shown + 10:
            self.shown = percent - percent % 10
            print("\rstill: %3d %%" % percent, end="", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--photo", type=Path, default=SAMPLE_PHOTO, help="picture to make the still from")
    parser.add_argument("--out", type=Path, default=Path("."), help="folder for photo.ybr and menu.osd")
    arguments = parser.parse_args()
    arguments.out.mkdir(parents=True, exist_ok=True)

    try:
        with Image.open(arguments.photo) as photo:
            # Any size and mode: the library fits the picture to the frame.
            frame = nuvutils.still(photo, video="pal", anti_flicker=True, progress=ProgressLine())
        print()
        nuvutils.write_file(arguments.out / "photo.ybr", frame)
        overlay = nuvutils.osd(draw_menu(), levels=LEVELS)
        nuvutils.write_file(arguments.out / "menu.osd", overlay)
    except nuvutils.NuvUtilsError as error:
        print("%s: %s" % (os.path.basename(sys.argv[0]), error), file=sys.stderr)
        return 1
    print("%s: %d bytes, %s: %d bytes (library %s)" % (
        arguments.out / "photo.ybr", len(frame), arguments.out / "menu.osd", len(overlay), nuvutils.library_path))
    return 0


if __name__ == "__main__":
    sys.exit(main())
