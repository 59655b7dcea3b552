"""Pillow images and (indices, palette) pairs as the bitmaps the OSD
conversion takes: a 14-byte file header, a 40-byte info header, the colour
table and the pixel rows bottom row first, 4 bits per pixel (1 bit for a
Pillow image of mode "1"), all in one buffer written once.

A picture whose size the conversion refuses (width not a multiple of 16, odd
height, too many pixels) gets the headers alone, so that the library's own
status and text say what is wrong.
"""
from __future__ import annotations

import struct
from typing import Any, Sequence, Tuple

from ._writer import BufferWriter

FILE_HEADER_SIZE = 14
INFO_HEADER_SIZE = 40
MAX_COLOURS = 16
# The sizes the conversion takes: see nuvUtilsBmp2OsdBuff in the header.
MAX_WIDTH = 65520
MAX_PIXELS = 524288

Colour = Tuple[int, int, int]


def takes_size(width: int, height: int) -> bool:
    return (0 < width <= MAX_WIDTH and width % 16 == 0 and 0 < height and height % 2 == 0
            and width * height < MAX_PIXELS)


def _row_size(width: int, bits: int) -> int:
    """Bytes of one stored row: padded to a multiple of 4."""
    return (width * bits + 31) // 32 * 4


def _with_headers(width: int, height: int, bits: int, palette: Sequence[Colour]) -> Tuple[bytearray, int]:
    """The bitmap with headers and colour table written, and its pixels' offset."""
    pixel_offset = FILE_HEADER_SIZE + INFO_HEADER_SIZE + 4 * len(palette)
    pixel_bytes = _row_size(width, bits) * height if takes_size(width, height) else 0
    bitmap = bytearray(pixel_offset + pixel_bytes)
    struct.pack_into("<2sIHHI", bitmap, 0, b"BM", len(bitmap), 0, 0, pixel_offset)
    struct.pack_into("<IiiHHIIiiII", bitmap, FILE_HEADER_SIZE, INFO_HEADER_SIZE, width, height,
                     1, bits, 0, pixel_bytes, 2835, 2835, len(palette), 0)
    for index, (red, green, blue) in enumerate(palette):
        struct.pack_into("<BBBx", bitmap, pixel_offset - 4 * (len(palette) - index), blue, green, red)
    return bitmap, pixel_offset


def from_image(picture: Any) -> bytearray:
    """A Pillow image of mode "P" (at most 16 colours) or "1"."""
    from PIL import ImageFile

    width, height = picture.size
    if picture.mode == "1":
        bits, rawmode = 1, "1"
        palette: Sequence[Colour] = [(0, 0, 0), (255, 255, 255)]
    elif picture.mode == "P":
        bits, rawmode = 4, "P;4"
        highest = picture.getextrema()[1] if width and height else 0
        if highest >= MAX_COLOURS:
            raise ValueError("the image uses palette index %d; an overlay has at most %d colours "
                             "(image.quantize(%d) makes such an image)" % (highest, MAX_COLOURS, MAX_COLOURS))
        values = list(picture.getpalette() or [])[:3 * MAX_COLOURS]
        values += [0] * (3 * MAX_COLOURS - len(values))
        palette = [tuple(values[i:i + 3]) for i in range(0, len(values), 3)]  # type: ignore[misc]
    else:
        raise ValueError('an overlay image has mode "P" (at most 16 colours) or "1", not %r; '
                         "image.quantize(16) makes one" % picture.mode)
    bitmap, pixel_offset = _with_headers(width, height, bits, palette)
    if len(bitmap) > pixel_offset:
        writer = BufferWriter(bitmap, pixel_offset)
        # Pillow's raw encoder packs the indices and stores the rows bottom
        # row first (a row step of -1), each padded to its stored size.
        ImageFile._save(picture, writer, [("raw", (0, 0, width, height), 0,
                                           (rawmode, _row_size(width, bits), -1))])
        writer.check_full()
    return bitmap


def from_indices(indices: Any, palette: Any) -> bytearray:
    """An (H, W) uint8 array of palette indices and an (N, 3) RGB palette."""
    import numpy

    indices = numpy.asarray(indices)
    colours = numpy.asarray(palette)
    if indices.dtype != numpy.uint8:
        raise TypeError("the indices' dtype is %s; palette indices are uint8" % indices.dtype)
    if indices.ndim != 2:
        raise ValueError("indices of shape %s; an overlay's indices are (H, W)" % (indices.shape,))
    if colours.ndim != 2 or colours.shape[1] != 3 or not 1 <= colours.shape[0] <= MAX_COLOURS:
        raise ValueError("a palette of shape %s; an overlay's palette is (N, 3) RGB with N from 1 to %d"
                         % (colours.shape, MAX_COLOURS))
    if colours.dtype.kind not in "ui":
        raise TypeError("the palette's dtype is %s; colours are integers 0 to 255" % colours.dtype)
    if colours.min() < 0 or colours.max() > 255:
        raise ValueError("palette values run from %d to %d; colours are 0 to 255" % (colours.min(), colours.max()))
    height, width = indices.shape
    if indices.size and int(indices.max()) >= len(colours):
        raise ValueError("index %d does not name an entry of a palette of %d colours"
                         % (indices.max(), len(colours)))
    entries = [(int(r), int(g), int(b)) for r, g, b in colours]
    bitmap, pixel_offset = _with_headers(width, height, 4, entries)
    if len(bitmap) > pixel_offset:
        rows = numpy.frombuffer(bitmap, dtype=numpy.uint8, offset=pixel_offset).reshape(height, width // 2)
        bottom_first = indices[::-1]
        numpy.left_shift(bottom_first[:, 0::2], 4, out=rows)
        rows |= bottom_first[:, 1::2]
    return bitmap
