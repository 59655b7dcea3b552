"""osd(): OSD overlays from bitmaps, Pillow images and (indices, palette) pairs."""
from __future__ import annotations

import ctypes
import os
import struct
import sys
from typing import Any, Optional, Sequence

from . import _bitmap, _buffers
from ._files import read_file
from ._runtime import calls, library
from .errors import OSD_OUT_OF_MEMORY, NuvUtilsError, OutOfMemory, error_for

LEVEL_COUNT = 16
MAX_LEVEL = 4
# The OSD buffer: 20-byte header, 64-byte palette, two fields of W x H / 8 bytes.
_HEADERS_SIZE = 84


def _transparency(levels: Optional[Sequence[int]]) -> Any:
    if levels is None:
        return None
    if isinstance(levels, (str, bytes)) or not hasattr(levels, "__len__"):
        raise TypeError("levels is %s; it is a sequence of %d blend levels" % (type(levels).__name__, LEVEL_COUNT))
    if len(levels) != LEVEL_COUNT:
        raise ValueError("levels holds %d values; it has one per palette entry, %d" % (len(levels), LEVEL_COUNT))
    table = (ctypes.c_int32 * LEVEL_COUNT)()
    for index, level in enumerate(levels):
        if isinstance(level, bool) or not isinstance(level, int) and not hasattr(level, "__index__"):
            raise TypeError("level %d is %s; levels are integers 0 to %d" % (index, type(level).__name__, MAX_LEVEL))
        if not 0 <= int(level) <= MAX_LEVEL:
            raise ValueError("level %d is %d; levels run from 0 (opaque) to %d (transparent)"
                             % (index, level, MAX_LEVEL))
        table[index] = int(level)
    return table


def _buffer_size(bitmap: Any, length: int) -> int:
    """The OSD buffer's size for the bitmap's width and height, as far as the
    conversion takes them; for any other bitmap the library refuses the
    picture before it looks at the buffer."""
    if length < 54:
        return _HEADERS_SIZE
    width, height = struct.unpack_from("<ii", memoryview(bitmap).cast("B"), 18)
    if not _bitmap.takes_size(width, height):
        return _HEADERS_SIZE
    return _HEADERS_SIZE + width * height // 4


def _failure(status: int, text: str) -> NuvUtilsError:
    if status == -1:  # the fields' memory; the error text is left as it was
        return OutOfMemory(-1, OSD_OUT_OF_MEMORY)
    return error_for(status, text)


def osd(bitmap: Any, *, levels: Optional[Sequence[int]] = None) -> bytes:
    """The OSD buffer of bitmap: a 20-byte header, the 16-entry palette with
    the blend levels and two fields of 4-bit pixels, 84 + W x H / 4 bytes.

    bitmap is one of
      - the bytes (bytes, bytearray, memoryview) or the path of a 1- or 4-bit
        Windows bitmap;
      - a Pillow image of mode "P" with at most 16 colours, or of mode "1";
      - a pair (indices, palette): an (H, W) uint8 numpy array of palette
        indices and an (N, 3) RGB palette of at most 16 entries.
    The width must be a multiple of 16 and the height even.

    levels holds 16 blend levels, one per palette index: 0 opaque, 1 to 3
    ever more transparent, 4 invisible. None gives level 0 everywhere.

    Raises InvalidPicture for a bitmap the library refuses, OutOfMemory;
    TypeError or ValueError for arguments of the wrong kind.
    """
    table = _transparency(levels)
    if isinstance(bitmap, (bytes, bytearray, memoryview)):
        data: Any = _buffers.contiguous(bitmap)
    elif isinstance(bitmap, (str, os.PathLike)):
        data = read_file(bitmap)
    elif isinstance(bitmap, tuple) and len(bitmap) == 2:
        data = _bitmap.from_indices(*bitmap)
    elif sys.modules.get("PIL.Image") is not None and isinstance(bitmap, sys.modules["PIL.Image"].Image):
        data = _bitmap.from_image(bitmap)
    else:
        raise TypeError("bitmap is %s; it is bitmap bytes, a path, a Pillow image or a pair "
                        "(indices, palette)" % type(bitmap).__name__)
    pointer, length = _buffers.input_buffer(data)
    _buffers.check_length(length, "the bitmap")
    size = _buffer_size(data, length)
    written = ctypes.c_int32(0)
    result: Any = None

    def attempt() -> int:
        nonlocal result
        result, address = _buffers.result_buffer(size)
        return library.nuvUtilsBmp2OsdBuff(pointer, length, address, size, ctypes.byref(written), table)

    calls.run(attempt, _failure)
    overlay = _buffers.finished(result)
    return overlay if written.value == size else overlay[:written.value]
