"""still() and still_file(): full-frame still pictures from Targa images,
files, numpy arrays and Pillow images."""
from __future__ import annotations

import os
import struct
import sys
from typing import Any, Callable, Optional, Union

from . import _buffers, _targa
from ._calls import ProgressFunction
from ._files import PathLike, read_file, write_file
from ._runtime import calls, library
from .errors import ANTI_FLICKER_REFUSAL, CANT_SAVE_FILE, InvalidPicture, error_for

# Frame size in bytes and the file conversion's video format, by name.
FRAME_SIZES = {"pal": 622080, "ntsc": 518400}
_VIDEO_FORMATS = {"pal": 1, "ntsc": 2}

Picture = Union[bytes, bytearray, memoryview, str, "os.PathLike[Any]", Any]


def _frame_size(video: str) -> int:
    if not isinstance(video, str):
        raise TypeError("video is %s; it is \"pal\" or \"ntsc\"" % type(video).__name__)
    if video not in FRAME_SIZES:
        raise ValueError("video is %r; it is \"pal\" or \"ntsc\"" % video)
    return FRAME_SIZES[video]


def _checked_progress(progress: Optional[ProgressFunction]) -> Optional[ProgressFunction]:
    if progress is not None and not callable(progress):
        raise TypeError("progress is %s; it is a callable taking the percentage, or None"
                        % type(progress).__name__)
    return progress


def _is_instance_of(value: Any, module: str, name: str) -> bool:
    """isinstance without importing a module that the caller has not imported."""
    loaded = sys.modules.get(module)
    return loaded is not None and isinstance(value, getattr(loaded, name))


def _filter_refuses(image: Any) -> bool:
    """The anti-flicker filter refuses a 16-bit image in a box of its own, not
    through the error text: such an image is refused here instead, when the
    library would get that far (a header it reads, 2 bytes per pixel)."""
    view = memoryview(image)
    if view.nbytes < _targa.HEADER_SIZE:
        return False
    header = view.cast("B")[:_targa.HEADER_SIZE]
    colour_map_type, image_type = header[1], header[2]
    width, height = struct.unpack_from("<HH", header, 12)
    return (colour_map_type <= 1 and image_type == _targa.UNCOMPRESSED_TRUE_COLOUR and width > 0
            and height > 0 and header[16] // 8 == 2)


def still(picture: Picture, *, video: str = "pal", anti_flicker: bool = False,
          progress: Optional[ProgressFunction] = None) -> bytes:
    """The still frame of picture: 622080 bytes for video "pal" (720 x 576),
    518400 for "ntsc" (720 x 480), in the decoder's tiled YCbCr 4:2:0 layout.

    picture is one of
      - the bytes of a Targa file (bytes, bytearray, memoryview), handed to
        the library without a copy when anti_flicker is off;
      - the path (str or os.PathLike) of a Targa file;
      - a numpy uint8 array of shape (H, W, 3), RGB, or (H, W, 4), RGBA;
      - a Pillow image of any mode that converts to RGB or RGBA.
    An array or an image becomes a top-row-first Targa image (the channels
    swapped into it, its one copy); its frame equals that of the same pixels
    written as a Targa file. Alpha plays no part.

    anti_flicker runs the library's two-row filter first, on a copy: the
    caller's picture is never changed. progress, when given, is called with
    the percentage done, on the calling thread; an exception it raises is
    raised again once the conversion has returned.

    Raises InvalidPicture for an image the library refuses, OutOfMemory,
    FileError for a path that cannot be read, NuvUtilsError for any other
    failure; TypeError or ValueError for arguments of the wrong kind.
    """
    size = _frame_size(video)
    _checked_progress(progress)
    filtering = bool(anti_flicker)
    if isinstance(picture, (bytes, bytearray, memoryview)):
        image: Any = _buffers.contiguous(picture)
        private = False
    elif isinstance(picture, (str, os.PathLike)):
        image = read_file(picture)
        private = False
    elif _is_instance_of(picture, "numpy", "ndarray"):
        image = _targa.from_array(picture)
        private = True
    elif _is_instance_of(picture, "PIL.Image", "Image"):
        image = _targa.from_image(picture)
        private = True
    else:
        raise TypeError("picture is %s; it is Targa bytes, a path, a numpy array or a Pillow image"
                        % type(picture).__name__)
    _buffers.check_length(memoryview(image).nbytes, "the Targa image")
    if filtering and _filter_refuses(image):
        raise InvalidPicture(-1, ANTI_FLICKER_REFUSAL)
    images = _images_for_attempts(image, filtering, private, picture)
    frame: Any = None

    def attempt() -> int:
        nonlocal frame
        source = images()
        pointer, length = _buffers.input_buffer(source)
        frame, address = _buffers.result_buffer(size)
        return library.nuvUtilsTga2YbrBuff(pointer, length, address, size, int(filtering))

    calls.run(attempt, error_for, progress)
    return _buffers.finished(frame)


def _images_for_attempts(image: Any, filtering: bool, private: bool,
                         picture: Any) -> Callable[[], Any]:
    """The image for each run of the conversion. The filter rewrites the
    image it is given: it gets a copy of the caller's bytes, and a second run
    (after a failure, see _calls) a fresh Targa of an array or image."""
    if not filtering:
        return lambda: image
    if not private:
        return lambda: bytearray(image)
    runs = [image]

    def fresh() -> Any:
        if runs:
            return runs.pop()
        return (_targa.from_array(picture) if _is_instance_of(picture, "numpy", "ndarray")
                else _targa.from_image(picture))
    return fresh


def still_file(targa_path: PathLike, frame_path: PathLike, *, video: str = "pal",
               anti_flicker: bool = False, progress: Optional[ProgressFunction] = None) -> None:
    """Converts the Targa file at targa_path into the still-frame file at
    frame_path (622080 bytes for "pal", 518400 for "ntsc").

    Without anti_flicker this is the library's file-to-file conversion. With
    it, the file is read, converted with the filter (as still() does) and
    written; the frame file is replaced only once complete either way.
    Raises FileError when a file cannot be read or written, and what still()
    raises for the image.
    """
    _frame_size(video)
    _checked_progress(progress)
    source = _buffers.encoded_path(targa_path, "the Targa file name")
    target = _buffers.encoded_path(frame_path, "the frame file name")
    if anti_flicker:
        frame = still(read_file(targa_path), video=video, anti_flicker=True, progress=progress)
        write_file(frame_path, frame)
        return

    def failure(status: int, text: str) -> BaseException:
        concerned = frame_path if text.startswith(CANT_SAVE_FILE) else targa_path
        return error_for(status, text, os.fsdecode(os.fspath(concerned)))

    calls.run(lambda: library.nuvUtilsTga2Ybr(source, target, _VIDEO_FORMATS[video], 0), failure, progress)
