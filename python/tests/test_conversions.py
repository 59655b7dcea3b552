"""The package's frames and overlays equal the library's for the same
picture, whatever form the picture is handed over in."""
import pathlib

import numpy as np
import pytest
from PIL import Image

import nuvutils
from conftest import FIXTURES, bitmap_file, targa_file

# (name, make the picture from (tmp_path, rgb array, rgba array), the pixels
# the frame must show); the reference is the library's frame of those pixels
# written by Pillow as a top-row-first Targa file.
STILL_INPUTS = [
    ("bytes", lambda tmp, rgb, rgba: targa_file(Image.fromarray(rgb)), "rgb"),
    ("bytearray", lambda tmp, rgb, rgba: bytearray(targa_file(Image.fromarray(rgba))), "rgba"),
    ("read-only memoryview", lambda tmp, rgb, rgba: memoryview(targa_file(Image.fromarray(rgb))), "rgb"),
    ("memoryview of a part", lambda tmp, rgb, rgba: memoryview(b"xx" + targa_file(Image.fromarray(rgb)))[2:], "rgb"),
    ("memoryview with gaps", lambda tmp, rgb, rgba: _with_gaps(targa_file(Image.fromarray(rgba))), "rgba"),
    ("str path", lambda tmp, rgb, rgba: _written(tmp / "p.tga", targa_file(Image.fromarray(rgb))), "rgb"),
    ("PathLike", lambda tmp, rgb, rgba: pathlib.Path(_written(tmp / "p.tga", targa_file(Image.fromarray(rgb)))), "rgb"),
    ("numpy RGB", lambda tmp, rgb, rgba: rgb, "rgb"),
    ("numpy RGBA", lambda tmp, rgb, rgba: rgba, "rgba"),
    ("numpy not contiguous", lambda tmp, rgb, rgba: np.asfortranarray(rgb), "rgb"),
    ("Pillow RGB", lambda tmp, rgb, rgba: Image.fromarray(rgb), "rgb"),
    ("Pillow RGBA", lambda tmp, rgb, rgba: Image.fromarray(rgba), "rgba"),
    ("Pillow L", lambda tmp, rgb, rgba: Image.fromarray(rgb[:, :, 1]), "grey"),
    ("Pillow P", lambda tmp, rgb, rgba: Image.fromarray(rgb).quantize(12), "quantized"),
]


def _with_gaps(data):
    """A memoryview of the bytes that skips one byte after each."""
    spread = np.zeros(2 * len(data), np.uint8)
    spread[::2] = np.frombuffer(data, np.uint8)
    return memoryview(spread[::2])


def _written(path, data):
    path.write_bytes(data)
    return str(path)


def _reference_pixels(kind, rgb, rgba):
    if kind == "rgb":
        return Image.fromarray(rgb)
    if kind == "rgba":
        return Image.fromarray(rgba)
    if kind == "grey":
        return Image.fromarray(rgb[:, :, 1]).convert("RGB")
    return Image.fromarray(rgb).quantize(12).convert("RGB")


@pytest.mark.parametrize("video", ["pal", "ntsc"])
@pytest.mark.parametrize("anti_flicker", [False, True], ids=["plain", "filtered"])
@pytest.mark.parametrize("name,make,kind", STILL_INPUTS, ids=[case[0] for case in STILL_INPUTS])
def test_still_equals_the_librarys_frame(c_library, tmp_path, photo_rgb, photo_rgba,
                                         name, make, kind, video, anti_flicker):
    picture = make(tmp_path, photo_rgb, photo_rgba)
    expected = c_library.still(targa_file(_reference_pixels(kind, photo_rgb, photo_rgba)), video, anti_flicker)
    before = bytes(picture) if isinstance(picture, (bytes, bytearray, memoryview)) else None
    frame = nuvutils.still(picture, video=video, anti_flicker=anti_flicker)
    assert type(frame) is bytes and len(frame) == nuvutils.FRAME_SIZES[video]
    assert frame == expected
    if before is not None:
        assert bytes(picture) == before, "the caller's bytes were changed"


@pytest.mark.parametrize("case", [
    "magick_24_bottom_up.tga", "magick_32_top_down.tga", "pillow_rgba_bottom_up.tga"])
def test_still_of_targa_files_equals_the_librarys(c_library, case):
    """Targa files of other writers and orientations go to the library as
    they are, the filter included."""
    path = FIXTURES / "still" / case
    for anti_flicker in (False, True):
        expected = c_library.still(path.read_bytes(), "pal", anti_flicker)
        assert nuvutils.still(path, anti_flicker=anti_flicker) == expected


def test_frame_sized_photo_goes_the_direct_way(c_library):
    rgb = np.random.default_rng(5).integers(0, 256, (576, 720, 3), dtype=np.uint8)
    assert nuvutils.still(rgb) == c_library.still(targa_file(Image.fromarray(rgb)))


def test_alpha_plays_no_part(photo_rgba):
    opaque = photo_rgba.copy()
    opaque[:, :, 3] = 255
    for anti_flicker in (False, True):
        assert (nuvutils.still(photo_rgba, anti_flicker=anti_flicker)
                == nuvutils.still(opaque, anti_flicker=anti_flicker)
                == nuvutils.still(photo_rgba[:, :, :3], anti_flicker=anti_flicker))


def test_still_file_writes_the_librarys_frame(c_library, tmp_path, photo_rgb):
    source = tmp_path / "in.tga"
    source.write_bytes(targa_file(Image.fromarray(photo_rgb), top_row_first=False))
    for video in ("pal", "ntsc"):
        for anti_flicker in (False, True):
            target = tmp_path / ("%s-%d.ybr" % (video, anti_flicker))
            nuvutils.still_file(source, str(target), video=video, anti_flicker=anti_flicker)
            assert target.read_bytes() == c_library.still(source.read_bytes(), video, anti_flicker)


# (name, the bitmap as handed over, its file bytes for the reference)
def _osd_inputs(overlay_4bit, tmp_path):
    data, picture = overlay_4bit
    palette = np.array(picture.getpalette()[:48]).reshape(-1, 3)
    one_bit = Image.fromarray(np.asarray(picture) % 2 * 255).convert("1")
    path = tmp_path / "overlay.bmp"
    path.write_bytes(data)
    return [
        ("4-bit bytes", data, data),
        ("4-bit path", path, data),
        ("4-bit bytearray", bytearray(data), data),
        ("Pillow P", picture, data),
        ("indices and palette", (np.asarray(picture), palette), data),
        ("Pillow 1", one_bit, bitmap_file(one_bit)),
        ("1-bit as indices", (np.asarray(one_bit).astype(np.uint8), [(0, 0, 0), (255, 255, 255)]),
         bitmap_file(one_bit)),
    ]


LEVELS = [None, [0] * 16, [4, 0, 1, 2, 3] + [4] * 11, [4, 4] + [0] * 14]


@pytest.mark.parametrize("levels", LEVELS, ids=["default", "opaque", "mixed", "first-two-invisible"])
def test_osd_equals_the_librarys_buffer(c_library, overlay_4bit, tmp_path, levels):
    for name, bitmap, reference in _osd_inputs(overlay_4bit, tmp_path):
        overlay = nuvutils.osd(bitmap, levels=levels)
        assert type(overlay) is bytes
        assert overlay == c_library.osd(reference, levels), name


def test_osd_of_a_1bit_width_with_row_padding(c_library):
    """48 pixels: 6 bytes a row and 2 of padding."""
    data = (FIXTURES / "osd" / "imagemagick_1bit_48x6.bmp").read_bytes()
    picture = Image.open(FIXTURES / "osd" / "imagemagick_1bit_48x6.bmp")
    assert nuvutils.osd(picture) == nuvutils.osd(data) == c_library.osd(data)


def test_levels_choose_the_pixel_of_each_pair():
    """A pair takes its left pixel, unless that one is invisible (level 4)
    and the right one is not; the palette entry of level 4 is zero."""
    indices = np.zeros((2, 16), np.uint8)
    indices[:, 1::2] = 1
    palette = [(255, 255, 255), (255, 0, 0)]
    shown = nuvutils.osd((indices, palette))
    right = nuvutils.osd((indices, palette), levels=[4] + [0] * 15)
    both_invisible = nuvutils.osd((indices, palette), levels=[4, 4] + [0] * 14)
    field = slice(84, 84 + 4)
    assert shown[field] == b"\x00" * 4
    assert right[field] == b"\x11" * 4
    assert both_invisible[field] == b"\x00" * 4
    assert right[20:24] == b"\x00" * 4 and shown[20:24] == bytes.fromhex("E0E0FBFB")


def test_files_round_trip(tmp_path):
    path = tmp_path / "data.bin"
    for data in (bytes(range(256)) * 5, bytearray(b"shorter"), memoryview(b"xyz"), b""):
        nuvutils.write_file(path, data)
        assert nuvutils.read_file(str(path)) == bytes(data)


ARRAY_LAYOUTS = [
    ("RGB", lambda rgb, rgba: rgb),
    ("RGBA", lambda rgb, rgba: rgba),
    ("crop with row gaps", lambda rgb, rgba: rgb[5:-5, 3:-7]),
    ("RGBA crop", lambda rgb, rgba: rgba[1:, 2:-2]),
    ("upside down", lambda rgb, rgba: rgb[::-1]),
    ("every other row", lambda rgb, rgba: rgba[::2]),
    ("every other column", lambda rgb, rgba: rgb[:, ::2]),
    ("RGB of RGBA", lambda rgb, rgba: rgba[:, :, :3]),
    ("column-major", lambda rgb, rgba: np.asfortranarray(rgb)),
]


@pytest.mark.parametrize("swapper", ["libyuv", "numpy"])
@pytest.mark.parametrize("name,layout", ARRAY_LAYOUTS, ids=[case[0] for case in ARRAY_LAYOUTS])
def test_arrays_of_every_layout(c_library, monkeypatch, photo_rgb, photo_rgba, name, layout, swapper):
    """Both ways of swapping the channels, libyuv's rows and numpy's bytes,
    on arrays whose rows or pixels do not follow one another."""
    if swapper == "numpy":
        monkeypatch.setattr(nuvutils._targa, "row_swapper", None)
        monkeypatch.setattr(nuvutils._targa, "_row_swapper_looked_for", True)
    elif nuvutils._targa._load_row_swapper() is None:
        pytest.skip("libyuv is not installed")
    array = layout(photo_rgb, photo_rgba)
    expected = c_library.still(targa_file(Image.fromarray(np.ascontiguousarray(array))), "ntsc")
    assert nuvutils.still(array, video="ntsc") == expected
