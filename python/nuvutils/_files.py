"""read_file and write_file over the library's file services."""
from __future__ import annotations

import os
from typing import Any, Union

from . import _buffers
from ._buffers import BytesLike
from ._runtime import library
from .errors import CANT_READ_FILE, CANT_SAVE_FILE, FileError

PathLike = Union[str, "os.PathLike[Any]"]

# A file that changes length while it is read is read again, this often.
_READ_ATTEMPTS = 3


def read_file(path: PathLike) -> bytes:
    """The whole content of the file at path.

    Raises FileError (status -1) when the file is missing, is not a regular
    file, is longer than 2**31 - 1 bytes or cannot be read.
    """
    name = _buffers.encoded_path(path, "the file name")
    for _ in range(_READ_ATTEMPTS):
        length = library.nuvUtilsFileLen(name)
        if length < 0:
            break
        if length == 0:
            return b""
        content, address = _buffers.result_buffer(length)
        status = library.nuvUtilsFileToBuff(name, address, length)
        # A file that grew fails the read, one that shrank reads short:
        # either way its length now differs.
        if status == 0 and library.nuvUtilsFileLen(name) == length:
            return _buffers.finished(content)
    raise FileError(-1, CANT_READ_FILE, os.fsdecode(os.fspath(path)))


def write_file(path: PathLike, data: BytesLike) -> None:
    """Writes data as the whole content of the file at path.

    A regular file is replaced only once the new content is complete. Raises
    FileError (status -1) when the file cannot be written.
    """
    name = _buffers.encoded_path(path, "the file name")
    if not isinstance(data, (bytes, bytearray, memoryview)):
        raise TypeError("data is %s; it must be bytes, bytearray or memoryview" % type(data).__name__)
    pointer, length = _buffers.input_buffer(data)
    _buffers.check_length(length, "data", 2**32 - 1)
    if library.nuvUtilsBuffToFile(name, pointer, length) != 0:
        raise FileError(-1, CANT_SAVE_FILE, os.fsdecode(os.fspath(path)))
