"""numpy arrays and Pillow images as the plain Targa images the library
converts: 18-byte header, no image id, no colour map, uncompressed blue,
green, red (and alpha) bytes, top row first.

The header and the pixels go into one buffer allocated once, and the pixels
are written into it straight from the caller's array or image: the channel
order is swapped on the way, and that is the only copy made. An array's
channels are swapped by libyuv's row converters where the system has that
library (Debian libyuv0), with vector instructions; elsewhere by numpy, one
channel byte at a time, some four times slower.
"""
from __future__ import annotations

import ctypes
import ctypes.util
import struct
from typing import Any, Dict, Optional

from ._buffers import INT32_MAX
from ._writer import BufferWriter

HEADER_SIZE = 18
# The largest width and height a Targa header holds.
MAX_SIDE = 65535
# Descriptor bit 5: the first stored row is the top of the picture.
TOP_ROW_FIRST = 0x20
UNCOMPRESSED_TRUE_COLOUR = 2


def _checked_size(width: int, height: int, channels: int) -> int:
    if not (1 <= width <= MAX_SIDE and 1 <= height <= MAX_SIDE):
        raise ValueError("a picture of %d x %d pixels: width and height must be 1 to %d"
                         % (width, height, MAX_SIDE))
    size = HEADER_SIZE + width * height * channels
    if size > INT32_MAX:
        raise ValueError("a picture of %d x %d pixels makes a Targa image of %d bytes, more "
                         "than the library takes (%d)" % (width, height, size, INT32_MAX))
    return size


def _with_header(width: int, height: int, channels: int) -> bytearray:
    image = bytearray(_checked_size(width, height, channels))
    struct.pack_into("<BBBHHBHHHHBB", image, 0,
                     0, 0, UNCOMPRESSED_TRUE_COLOUR, 0, 0, 0, 0, 0,
                     width, height, 8 * channels, TOP_ROW_FIRST)
    return image


class _RowSwapper:
    """libyuv's RAWToRGB24 (R, G, B bytes to B, G, R) and ABGRToARGB (R, G,
    B, A to B, G, R, A): (source, source stride, target, target stride,
    width, height) -> 0."""

    def __init__(self, library: ctypes.CDLL) -> None:
        self.by_channels: Dict[int, Any] = {3: library.RAWToRGB24, 4: library.ABGRToARGB}
        for function in self.by_channels.values():
            function.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p, ctypes.c_int,
                                 ctypes.c_int, ctypes.c_int]
            function.restype = ctypes.c_int


def _load_row_swapper() -> Optional[_RowSwapper]:
    name = ctypes.util.find_library("yuv")
    if name is None:
        return None
    try:
        return _RowSwapper(ctypes.CDLL(name))
    except (OSError, AttributeError):
        return None


# Loaded at the first array; None: numpy swaps.
row_swapper: Optional[_RowSwapper] = None
_row_swapper_looked_for = False


def _swapped_by_rows(array: Any, pixels: Any) -> bool:
    """Swaps with libyuv when it is there and the array's rows are runs of
    whole pixels at a positive stride that fits its int."""
    global row_swapper, _row_swapper_looked_for
    if not _row_swapper_looked_for:
        row_swapper, _row_swapper_looked_for = _load_row_swapper(), True
    height, width, channels = array.shape
    row_stride, pixel_stride, channel_stride = array.strides
    if (row_swapper is None or pixel_stride != channels or channel_stride != 1
            or not 0 < row_stride <= INT32_MAX):
        return False
    status = row_swapper.by_channels[channels](array.ctypes.data, row_stride, pixels.ctypes.data,
                                               width * channels, width, height)
    return status == 0


def from_array(array: Any) -> bytearray:
    """An (H, W, 3) RGB or (H, W, 4) RGBA uint8 array as a 24- or 32-bit Targa."""
    import numpy

    if array.dtype != numpy.uint8:
        raise TypeError("the array's dtype is %s; the pictures are uint8" % array.dtype)
    if array.ndim != 3 or array.shape[2] not in (3, 4):
        raise ValueError("an array of shape %s; a picture is (H, W, 3) RGB or (H, W, 4) RGBA"
                         % (array.shape,))
    height, width, channels = array.shape
    image = _with_header(width, height, channels)
    pixels = numpy.frombuffer(image, dtype=numpy.uint8, offset=HEADER_SIZE)
    pixels = pixels.reshape(height, width, channels)
    if _swapped_by_rows(array, pixels):
        return image
    pixels[:, :, 0] = array[:, :, 2]
    pixels[:, :, 1] = array[:, :, 1]
    pixels[:, :, 2] = array[:, :, 0]
    if channels == 4:
        pixels[:, :, 3] = array[:, :, 3]
    return image


def from_image(picture: Any) -> bytearray:
    """A Pillow image as a 24-bit Targa, or a 32-bit one when it has alpha."""
    from PIL import ImageFile

    if picture.mode not in ("RGB", "RGBA"):
        has_alpha = "A" in picture.getbands() or "transparency" in picture.info
        picture = picture.convert("RGBA" if has_alpha else "RGB")
    channels = len(picture.mode)
    width, height = picture.size
    image = _with_header(width, height, channels)
    writer = BufferWriter(image, HEADER_SIZE)
    # Pillow's raw encoder swaps the channels as it writes, top row first.
    ImageFile._save(picture, writer, [("raw", (0, 0, width, height), 0, ("BGR" if channels == 3 else "BGRA", 0, 1))])
    writer.check_full()
    return image
