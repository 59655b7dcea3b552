"""What the tests compare the package with: the library's exports called
directly (declared here, apart from the package), and pictures written as
files by Pillow."""
import ctypes
import io
from pathlib import Path

import numpy as np
import pytest
from PIL import Image

import nuvutils

FRAME_SIZES = {"pal": 622080, "ntsc": 518400}
FIXTURES = Path(__file__).resolve().parents[2] / "tests" / "fixtures"


class Library:
    """The exports as a C host calls them, on the file the package loaded."""

    def __init__(self, path):
        self.dll = ctypes.CDLL(path)
        self.dll.nuvUtilsTga2YbrBuff.argtypes = [ctypes.c_char_p, ctypes.c_int32, ctypes.c_char_p,
                                                 ctypes.c_int32, ctypes.c_int32]
        self.dll.nuvUtilsTga2YbrBuff.restype = ctypes.c_int16
        self.dll.nuvUtilsBmp2OsdBuff.argtypes = [ctypes.c_char_p, ctypes.c_int32, ctypes.c_char_p,
                                                 ctypes.c_int32, ctypes.POINTER(ctypes.c_int32),
                                                 ctypes.c_void_p]
        self.dll.nuvUtilsBmp2OsdBuff.restype = ctypes.c_int16
        self.dll.nuvUtilsPrintErr.argtypes = [ctypes.c_char_p, ctypes.c_int32]
        self.dll.nuvUtilsTga2Ybr.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int32,
                                             ctypes.c_int32]
        self.dll.nuvUtilsTga2Ybr.restype = ctypes.c_int16

    def text(self):
        buffer = ctypes.create_string_buffer(1000)
        self.dll.nuvUtilsPrintErr(buffer, 999)
        return buffer.value.decode()

    def still(self, targa, video="pal", anti_flicker=False):
        image = ctypes.create_string_buffer(bytes(targa), len(targa))
        frame = ctypes.create_string_buffer(FRAME_SIZES[video])
        status = self.dll.nuvUtilsTga2YbrBuff(image, len(targa), frame, len(frame), int(anti_flicker))
        assert status == 0, self.text()
        return frame.raw

    def osd(self, bitmap, levels=None):
        buffer = ctypes.create_string_buffer(200000)
        length = ctypes.c_int32()
        table = None if levels is None else ctypes.byref((ctypes.c_int32 * 16)(*levels))
        status = self.dll.nuvUtilsBmp2OsdBuff(bitmap, len(bitmap), buffer, len(buffer),
                                              ctypes.byref(length), table)
        assert status == 0, self.text()
        return buffer.raw[:length.value]

    def fail_with_known_text(self):
        """Leaves the error text at "Invalid TGA File Name"."""
        assert self.dll.nuvUtilsTga2Ybr(b"", b"out", 1, 0) == -5


@pytest.fixture(scope="session")
def c_library():
    return Library(nuvutils.library_path)


def targa_file(picture, top_row_first=True):
    """The bytes of a Targa file that Pillow writes of the picture."""
    stream = io.BytesIO()
    picture.save(stream, "TGA", orientation=1 if top_row_first else -1, compression=None)
    return stream.getvalue()


def bitmap_file(picture):
    stream = io.BytesIO()
    picture.save(stream, "BMP")
    return stream.getvalue()


def photo(width, height, channels=3, seed=1):
    """Smooth gradients with noise: neighbouring rows differ, as in a photo."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width]
    base = np.stack([x * 255 // max(width - 1, 1), y * 255 // max(height - 1, 1), (x + y) % 256], axis=-1)
    if channels == 4:
        base = np.concatenate([base, rng.integers(0, 256, (height, width, 1))], axis=-1)
    noisy = base + rng.integers(-20, 21, base.shape)
    return np.clip(noisy, 0, 255).astype(np.uint8)


@pytest.fixture(scope="session")
def photo_rgb():
    return photo(130, 100)


@pytest.fixture(scope="session")
def photo_rgba():
    return photo(64, 50, channels=4, seed=2)


@pytest.fixture(scope="session")
def overlay_4bit():
    """A 4-bit bitmap file, and Pillow's reading of it."""
    data = (FIXTURES / "osd" / "imagemagick_4bit_64x8.bmp").read_bytes()
    return data, Image.open(io.BytesIO(data))
