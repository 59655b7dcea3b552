"""Loads the shared object with ctypes, as a host in another language would,
and checks the frame's exports: the error text, the progress callback and the
file services."""
import ctypes
import os
import sys
import tempfile

lib = ctypes.CDLL(sys.argv[1])
lib.nuvUtilsPrintErr.argtypes = [ctypes.c_char_p, ctypes.c_int32]
lib.nuvUtilsPrintErr.restype = ctypes.c_int16
lib.nuvUtilsFileLen.argtypes = [ctypes.c_char_p]
lib.nuvUtilsFileLen.restype = ctypes.c_int32
lib.nuvUtilsFileToBuff.argtypes = [ctypes.c_char_p, ctypes.c_void_p, ctypes.c_int32]
lib.nuvUtilsFileToBuff.restype = ctypes.c_int16
lib.nuvUtilsBuffToFile.argtypes = [ctypes.c_char_p, ctypes.c_void_p, ctypes.c_uint32]
lib.nuvUtilsBuffToFile.restype = ctypes.c_int16
lib.nuvUtilsTga2Ybr.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32]
lib.nuvUtilsTga2Ybr.restype = ctypes.c_int16
PROGRESS = ctypes.CFUNCTYPE(None, ctypes.c_int32)
lib.SetProgressCallback.argtypes = [PROGRESS]
lib.SetProgressCallback.restype = None

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


# Before any failure the text is empty: the destination is all NULs.
text = ctypes.create_string_buffer(b"\xff" * 16, 16)
check(lib.nuvUtilsPrintErr(text, 16) == 0, "PrintErr returns 0")
check(text.raw == b"\0" * 16, "empty text fills with NULs")
check(lib.nuvUtilsPrintErr(None, 16) == 0, "PrintErr with null destination")

# A failure that names itself, read back whole and cut.
check(lib.nuvUtilsTga2Ybr(b"", b"out.ybr", 1, 0) == -5, "empty TGA name gives -5")
text = ctypes.create_string_buffer(b"\xff" * 32, 32)
lib.nuvUtilsPrintErr(text, 31)
check(text.raw[:22] == b"Invalid TGA File Name\0", "message read back: %r" % text.raw)
cut = ctypes.create_string_buffer(b"\xff" * 8, 8)
lib.nuvUtilsPrintErr(cut, 5)
check(cut.raw == b"Inval\xff\xff\xff", "bounded copy writes 5 bytes, no terminator: %r" % cut.raw)

# The callback can be installed and removed.
seen = []
callback = PROGRESS(lambda percent: seen.append(percent))
lib.SetProgressCallback(callback)
lib.SetProgressCallback(PROGRESS())

with tempfile.TemporaryDirectory() as folder:
    name = os.path.join(folder, "data.bin").encode()
    payload = bytes(range(256)) * 3
    check(lib.nuvUtilsBuffToFile(name, payload, len(payload)) == 0, "BuffToFile writes")
    check(lib.nuvUtilsFileLen(name) == len(payload), "FileLen gives the length")
    exact = ctypes.create_string_buffer(len(payload))
    check(lib.nuvUtilsFileToBuff(name, exact, len(payload)) == 0, "FileToBuff into an exact buffer")
    check(exact.raw == payload, "FileToBuff reads the bytes")
    short = ctypes.create_string_buffer(b"\x55" * (len(payload) - 1), len(payload) - 1)
    check(lib.nuvUtilsFileToBuff(name, short, len(payload) - 1) == -1, "buffer one byte short")
    check(short.raw == b"\x55" * (len(payload) - 1), "short buffer untouched")
    check(lib.nuvUtilsFileToBuff(name, None, len(payload)) == -1, "null buffer refused")
    check(lib.nuvUtilsBuffToFile(name, None, 4) == -1, "null data refused")
    check(lib.nuvUtilsBuffToFile(name, payload, 10) == 0 and lib.nuvUtilsFileLen(name) == 10, "truncated")
    check(lib.nuvUtilsFileLen(os.path.join(folder, "missing").encode()) == -1, "missing file")
    check(lib.nuvUtilsFileLen(folder.encode()) == -1, "a folder is not a file")

if failures:
    for failure in failures:
        print("FAILED:", failure)
    sys.exit(1)
print("ctypes host: all checks passed")
