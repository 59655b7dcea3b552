"""Each failure as an exception with the library's status and text, and
arguments of the wrong kind refused before the library is called."""
import struct
import subprocess
import sys
import textwrap

import numpy as np
import pytest
from PIL import Image

import nuvutils
from conftest import FIXTURES

FILTER_REFUSAL = "Anti Flickering Filter, support only three byte per pixel(24 bit color)"


def _targa(width, height, depth, rows=None):
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, depth, 0x20)
    return header + bytes(width * (height if rows is None else rows) * (depth // 8))


def _bitmap_with(offset, fmt, value):
    data = bytearray((FIXTURES / "osd" / "imagemagick_4bit_64x8.bmp").read_bytes())
    struct.pack_into(fmt, data, offset, value)
    return bytes(data)


def _missing(tmp):
    return str(tmp / "missing.tga")


def _targa_at(tmp, depth=24):
    path = tmp / ("%d-bit.tga" % depth)
    path.write_bytes(_targa(4, 4, depth))
    return path


# (name, call given tmp_path, exception class, status, message)
FAILURES = [
    ("empty image", lambda tmp: nuvutils.still(b""),
     nuvutils.InvalidPicture, -1, "Error reading image file header"),
    ("run-length image", lambda tmp: nuvutils.still(b"\0\0\x0a" + _targa(4, 4, 24)[3:]),
     nuvutils.InvalidPicture, -1, "Error reading image file header"),
    ("8-bit image", lambda tmp: nuvutils.still(_targa(4, 4, 8)),
     nuvutils.InvalidPicture, -2, "Error: BytesPerPixel < 2 or > 4 not supported"),
    ("rows cut short", lambda tmp: nuvutils.still(_targa(720, 576, 24, rows=575), anti_flicker=True),
     nuvutils.InvalidPicture, -1, "ConvertTGA() failed\nStill image error"),
    ("16-bit image filtered", lambda tmp: nuvutils.still(_targa(8, 8, 16), anti_flicker=True),
     nuvutils.InvalidPicture, -1, FILTER_REFUSAL),
    ("16-bit image in a memoryview with gaps filtered",
     lambda tmp: nuvutils.still(memoryview(bytes(b for c in _targa(8, 8, 16) for b in (c, 0)))[::2],
                                anti_flicker=True),
     nuvutils.InvalidPicture, -1, FILTER_REFUSAL),
    ("missing Targa path", lambda tmp: nuvutils.still(_missing(tmp)),
     nuvutils.FileError, -1, "Can't Read file"),
    ("file conversion, missing Targa file", lambda tmp: nuvutils.still_file(_missing(tmp), tmp / "o.ybr"),
     nuvutils.FileError, -1, "Can't Read file"),
    ("file conversion, frame in a missing folder",
     lambda tmp: nuvutils.still_file(_targa_at(tmp), tmp / "no" / "o.ybr", video="ntsc"),
     nuvutils.FileError, -1, "Can't save file"),
    ("file conversion, 8-bit file",
     lambda tmp: nuvutils.still_file(_targa_at(tmp, 8), tmp / "o.ybr"),
     nuvutils.InvalidPicture, -2, "Error: BytesPerPixel < 2 or > 4 not supported"),
    ("filtered file conversion, frame in a missing folder",
     lambda tmp: nuvutils.still_file(_targa_at(tmp), tmp / "no" / "o.ybr", anti_flicker=True),
     nuvutils.FileError, -1, "Can't save file"),
    ("read a missing file", lambda tmp: nuvutils.read_file(_missing(tmp)),
     nuvutils.FileError, -1, "Can't Read file"),
    ("read a folder", lambda tmp: nuvutils.read_file(tmp), nuvutils.FileError, -1, "Can't Read file"),
    ("write into a missing folder", lambda tmp: nuvutils.write_file(tmp / "no" / "f", b"x"),
     nuvutils.FileError, -1, "Can't save file"),
    ("8-bit bitmap", lambda tmp: nuvutils.osd((FIXTURES / "osd" / "pillow_8bit_16x2.bmp").read_bytes()),
     nuvutils.InvalidPicture, -11, "Maximum colors  - 16(4bpp)"),
    ("bitmap header size", lambda tmp: nuvutils.osd(_bitmap_with(14, "<I", 12)),
     nuvutils.InvalidPicture, -12, "Invalid Bitmap Format"),
    ("bitmap cut short", lambda tmp: nuvutils.osd(_bitmap_with(0, "<B", 66)[:200]),
     nuvutils.InvalidPicture, -12, "Invalid Bitmap Format"),
    ("bitmap width", lambda tmp: nuvutils.osd(_bitmap_with(18, "<i", 24)),
     nuvutils.InvalidPicture, -13, "Width must be a multiple of 16"),
    ("bitmap height", lambda tmp: nuvutils.osd(_bitmap_with(22, "<i", 7)),
     nuvutils.InvalidPicture, -14, "Height must be a multiple of 2"),
    ("image width", lambda tmp: nuvutils.osd((np.zeros((2, 24), np.uint8), [(1, 2, 3)])),
     nuvutils.InvalidPicture, -13, "Width must be a multiple of 16"),
    ("image height", lambda tmp: nuvutils.osd(Image.new("P", (16, 3))),
     nuvutils.InvalidPicture, -14, "Height must be a multiple of 2"),
    ("image too large", lambda tmp: nuvutils.osd(Image.new("1", (1024, 512))),
     nuvutils.InvalidPicture, -12, "Invalid Bitmap Format"),
]


@pytest.mark.parametrize("name,call,kind,status,message", FAILURES, ids=[case[0] for case in FAILURES])
def test_failure_raises_status_and_text(tmp_path, capfd, name, call, kind, status, message):
    with pytest.raises(kind) as raised:
        call(tmp_path)
    assert isinstance(raised.value, nuvutils.NuvUtilsError)
    assert (raised.value.status, raised.value.message) == (status, message)
    assert message in str(raised.value)
    # The library's own report of a refused filter (standard error) is not made.
    assert capfd.readouterr().err == ""


@pytest.mark.parametrize("anti_flicker", [False, True])
def test_no_frame_file_after_a_failure(tmp_path, anti_flicker):
    target = tmp_path / "o.ybr"
    target.write_bytes(b"old")
    with pytest.raises(nuvutils.InvalidPicture):
        nuvutils.still_file(_targa_at(tmp_path, 8), target, anti_flicker=anti_flicker)
    assert target.read_bytes() == b"old"


WRONG_ARGUMENTS = [
    ("picture of no known kind", lambda: nuvutils.still(12), TypeError),
    ("list as picture", lambda: nuvutils.still([1, 2, 3]), TypeError),
    ("unknown video", lambda: nuvutils.still(b"", video="secam"), ValueError),
    ("video as number", lambda: nuvutils.still(b"", video=1), TypeError),
    ("progress not callable", lambda: nuvutils.still(b"", progress=5), TypeError),
    ("float array", lambda: nuvutils.still(np.zeros((4, 4, 3))), TypeError),
    ("grey array", lambda: nuvutils.still(np.zeros((4, 4), np.uint8)), ValueError),
    ("two channels", lambda: nuvutils.still(np.zeros((4, 4, 2), np.uint8)), ValueError),
    ("empty array", lambda: nuvutils.still(np.zeros((0, 4, 3), np.uint8)), ValueError),
    ("array wider than a Targa", lambda: nuvutils.still(np.zeros((1, 65536, 3), np.uint8)), ValueError),
    ("empty path", lambda: nuvutils.still(""), ValueError),
    ("path with NUL", lambda: nuvutils.read_file("a\0b"), ValueError),
    ("15 levels", lambda: nuvutils.osd(b"", levels=[0] * 15), ValueError),
    ("level 5", lambda: nuvutils.osd(b"", levels=[0] * 15 + [5]), ValueError),
    ("level -1", lambda: nuvutils.osd(b"", levels=[-1] + [0] * 15), ValueError),
    ("level as text", lambda: nuvutils.osd(b"", levels=["0"] * 16), TypeError),
    ("levels as a number", lambda: nuvutils.osd(b"", levels=4), TypeError),
    ("bitmap of no known kind", lambda: nuvutils.osd(3.5), TypeError),
    ("image of many colours", lambda: nuvutils.osd(Image.new("RGB", (16, 2))), ValueError),
    ("P image past 16 colours", lambda: nuvutils.osd(Image.new("P", (16, 2), 16)), ValueError),
    ("palette of 17 colours", lambda: nuvutils.osd((np.zeros((2, 16), np.uint8), [(0, 0, 0)] * 17)), ValueError),
    ("index past the palette", lambda: nuvutils.osd((np.full((2, 16), 2, np.uint8), [(0, 0, 0)] * 2)), ValueError),
    ("colour above 255", lambda: nuvutils.osd((np.zeros((2, 16), np.uint8), [(0, 0, 256)])), ValueError),
    ("float indices", lambda: nuvutils.osd((np.zeros((2, 16)), [(0, 0, 0)])), TypeError),
    ("write text", lambda: nuvutils.write_file("f", "text"), TypeError),
    ("file conversion without a frame name", lambda: nuvutils.still_file("in.tga", ""), ValueError),
]


@pytest.mark.parametrize("name,call,kind", WRONG_ARGUMENTS, ids=[case[0] for case in WRONG_ARGUMENTS])
def test_wrong_arguments_are_refused_before_the_library(c_library, name, call, kind):
    c_library.fail_with_known_text()
    with pytest.raises(kind):
        call()
    assert c_library.text() == "Invalid TGA File Name"


def test_error_without_its_line_feed_keeps_the_inner_one():
    """The library's "ConvertTGA() failed\\n..." texts keep their first line feed."""
    with pytest.raises(nuvutils.InvalidPicture) as raised:
        nuvutils.still(_targa(720, 576, 24, rows=10))
    assert raised.value.message.count("\n") == 1


def test_image_path_in_file_errors(tmp_path):
    with pytest.raises(nuvutils.FileError) as raised:
        nuvutils.still_file(_targa_at(tmp_path), tmp_path / "no" / "o.ybr")
    assert raised.value.path == str(tmp_path / "no" / "o.ybr")
    with pytest.raises(nuvutils.FileError) as raised:
        nuvutils.still(_missing(tmp_path))
    assert raised.value.path == _missing(tmp_path)



def test_out_of_memory(tmp_path):
    """The file conversion reads the whole Targa file into memory: a file
    larger than what the process may still map fails as OutOfMemory, with
    the library's text. In a child process under an address-space limit."""
    big = tmp_path / "big.tga"
    with open(big, "wb") as file:
        file.write(_targa(4, 4, 24))
        file.truncate(1 << 30)  # sparse: takes no disk
    child = textwrap.dedent("""
        import os, resource, sys
        import nuvutils
        with open("/proc/self/statm") as statm:
            mapped = int(statm.read().split()[0]) * os.sysconf("SC_PAGE_SIZE")
        limit = mapped + (256 << 20)
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        try:
            nuvutils.still_file(sys.argv[1], sys.argv[2])
        except nuvutils.OutOfMemory as error:
            print(error.status, repr(error.message))
    """)
    result = subprocess.run([sys.executable, "-c", child, str(big), str(tmp_path / "o.ybr")],
                            capture_output=True, text=True)
    assert result.stdout.strip() == "-1 'Memory error'", result.stderr
    assert not (tmp_path / "o.ybr").exists()
