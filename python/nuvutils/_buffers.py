"""The caller's bytes handed to the library without a copy, and results made
in place as the bytes objects they are returned as."""
from __future__ import annotations

import ctypes
import os
import sys
from typing import Any, Tuple, Union

BytesLike = Union[bytes, bytearray, memoryview]

# The library takes lengths as signed 32-bit integers.
INT32_MAX = 2**31 - 1


def input_buffer(data: BytesLike) -> Tuple[Any, int]:
    """(object ctypes passes as a pointer to the bytes, their length).

    bytes go as they are; a writable buffer through ctypes.from_buffer; a
    read-only one through numpy when it is there. Only a read-only or
    non-contiguous memoryview without numpy is copied.
    """
    if isinstance(data, bytes):
        return data, len(data)
    view = memoryview(data)
    if not view.c_contiguous:
        contiguous = view.tobytes()
        return contiguous, len(contiguous)
    view = view.cast("B")
    length = view.nbytes
    if length == 0:
        return b"", 0
    if not view.readonly:
        return (ctypes.c_char * length).from_buffer(view), length
    numpy = sys.modules.get("numpy")
    if numpy is not None:
        array = numpy.frombuffer(view, dtype=numpy.uint8)
        return _Pinned(array), length
    copy = view.tobytes()
    return copy, len(copy)


class _Pinned:
    """A numpy array passed by its address; holding it keeps the memory alive."""

    def __init__(self, array: Any) -> None:
        self.array = array
        self._as_parameter_ = ctypes.c_void_p(array.ctypes.data)


def contiguous(data: BytesLike) -> BytesLike:
    """data, or a copy of its bytes when a memoryview skips some."""
    if isinstance(data, memoryview) and not data.c_contiguous:
        return data.tobytes()
    return data


def check_length(length: int, what: str, limit: int = INT32_MAX) -> None:
    if length > limit:
        raise ValueError("%s of %d bytes is longer than the library takes (%d)" % (what, length, limit))


if sys.implementation.name == "cpython":
    _new_bytes = ctypes.pythonapi.PyBytes_FromStringAndSize
    _new_bytes.restype = ctypes.py_object
    _new_bytes.argtypes = [ctypes.c_void_p, ctypes.c_ssize_t]
    _bytes_address = ctypes.pythonapi.PyBytes_AsString
    _bytes_address.restype = ctypes.c_void_p
    _bytes_address.argtypes = [ctypes.py_object]

    def result_buffer(size: int) -> Tuple[bytes, int]:
        """A new bytes object of size bytes (size > 0) and its address, to be
        filled before anyone sees it: what the C interface of bytes offers
        for results, so the frame is not copied once more."""
        result = _new_bytes(None, size)
        return result, _bytes_address(result)

    def finished(result: Any) -> bytes:
        return result
else:
    def result_buffer(size: int) -> Tuple[Any, int]:
        result = bytearray(size)
        return result, ctypes.addressof((ctypes.c_char * size).from_buffer(result))

    def finished(result: Any) -> bytes:
        return bytes(result)


def encoded_path(path: Union[str, "os.PathLike[Any]"], what: str) -> bytes:
    """A file name as the library takes it: bytes in the system's narrow
    character set, NUL-terminated by ctypes."""
    name = os.fspath(path)
    if isinstance(name, str):
        try:
            name = name.encode("mbcs") if os.name == "nt" else os.fsencode(name)
        except UnicodeEncodeError as error:
            raise ValueError("%s %r cannot be written in the system's character set" % (what, path)) from error
    if not name:
        raise ValueError("%s is empty" % what)
    if b"\0" in name:
        raise ValueError("%s %r holds a NUL character" % (what, path))
    return name
