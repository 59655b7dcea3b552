"""Still frames and OSD overlays for the hardware MPEG decoder, over the
nuvUtils library (loaded with ctypes; see ``library_path``).

- ``still(picture, *, video="pal", anti_flicker=False, progress=None)``: the
  still frame of a Targa image (bytes or file), a numpy RGB/RGBA array or a
  Pillow image.
- ``osd(bitmap, *, levels=None)``: the OSD buffer of a 1- or 4-bit bitmap
  (bytes or file), a Pillow image of mode "P" or "1", or (indices, palette).
- ``still_file(targa_path, frame_path, ...)``, ``read_file(path)``,
  ``write_file(path, data)``: the library's file conversion and services.

Every failure raises ``NuvUtilsError`` (``InvalidPicture``, ``FileError``,
``OutOfMemory``) with the library's ``status`` and ``message``. Calls release
the GIL and may run from many threads at once.
"""
from ._runtime import library_path
from ._files import read_file, write_file
from ._frames import FRAME_SIZES, still, still_file
from ._overlay import osd
from .errors import FileError, InvalidPicture, NuvUtilsError, OutOfMemory

__version__ = "1.0.0"

__all__ = [
    "FRAME_SIZES", "FileError", "InvalidPicture", "NuvUtilsError", "OutOfMemory", "__version__",
    "library_path", "osd", "read_file", "still", "still_file", "write_file",
]
