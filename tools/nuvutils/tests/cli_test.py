"""End-to-end tests of the nuvutils tool: each test runs the binary as a user
would and checks its exit status, its messages and the bytes it writes."""
import argparse
import ctypes
import functools
import json
import os
import re
import shlex
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

from process_peaks import ProcessPeaks

ARGS = None

# The still frames' lengths and where an OSD buffer's palette and fields
# start, as the format layer states them (through make_picture, once the
# arguments name it).
PAL_SIZE = NTSC_SIZE = OSD_PALETTE_AT = OSD_FIELDS_AT = None


def run(*arguments):
    return subprocess.run([ARGS.tool, *arguments], capture_output=True, text=True, timeout=120)


def sample(name):
    return os.path.join(ARGS.samples, name)


def fixture(name):
    return os.path.join(ARGS.fixtures, name)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def read_png(path):
    """(width, height, channels, pixel bytes) of an 8-bit RGB, RGBA or palette
    PNG without interlacing; palette pixels come back as their indices."""
    data = read(path)
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, color_type, _, _, interlace = header
    assert depth == 8 and interlace == 0, (path, depth, interlace)
    channels = {2: 3, 6: 4, 3: 1}[color_type]
    raw = zlib.decompress(idat)
    stride = width * channels
    out = bytearray()
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + up) & 255
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[i] = (row[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        out += row
        previous = row
    return width, height, channels, bytes(out)


def write_png(path, width, height, channels, pixels, depth=8):
    """A PNG of 8- or 16-bit grey (1), grey and alpha (2), RGB (3) or RGBA (4)
    samples; 16-bit samples are given as big-endian byte pairs."""
    color_type = {1: 0, 2: 4, 3: 2, 4: 6}[channels]
    stride = width * channels * depth // 8
    raw = b"".join(b"\0" + pixels[y * stride:(y + 1) * stride] for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
    return path


def write_palette_png(path, width, height, palette, indices):
    """An 8-bit palette PNG: palette holds (r, g, b) entries, indices one
    index per pixel, top row first."""
    raw = b"".join(b"\0" + bytes(indices[y * width:(y + 1) * width]) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
                + chunk(b"PLTE", b"".join(bytes(entry) for entry in palette))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
    return path


def with_orientation(jpeg, orientation):
    """The JPEG with an EXIF block whose only entry is the orientation."""
    tiff = b"MM\x00*" + struct.pack(">IHHHIHHI", 8, 1, 0x0112, 3, 1, orientation, 0, 0)
    body = b"Exif\x00\x00" + tiff
    return jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body + jpeg[2:]


def convert(*arguments):
    """ImageMagick's convert, which makes the pictures of other formats."""
    subprocess.run(["convert", *arguments], check=True, capture_output=True, timeout=120)


def vips(*arguments):
    """The vips command, which writes HEIF and AVIF."""
    subprocess.run(["vips", *arguments], check=True, capture_output=True, timeout=120)


@functools.lru_cache(maxsize=4)
def frame_planes(frame):
    """The Y plane (720 x H) and the Cb and Cr planes (360 x H / 2) of a
    still frame, untiled by make_picture."""
    planes = make_picture("planes", pixels=frame)
    luma_bytes = len(frame) * 2 // 3
    return planes[:luma_bytes], planes[luma_bytes:luma_bytes * 5 // 4], planes[luma_bytes * 5 // 4:]


def luma(frame, x, y):
    return frame_planes(frame)[0][y * 720 + x]


def chroma(frame, x, y):
    """(Cb, Cr) of pixel (x, y): those of its 2 x 2 block."""
    _, cb, cr = frame_planes(frame)
    at = (y // 2) * 360 + x // 2
    return cb[at], cr[at]


def osd_size(data):
    """(width, height) as an OSD buffer's header states them, when data is an
    OSD buffer of that size; else None."""
    described = json.loads(make_picture("describe", pixels=data))
    return (described["width"], described["height"]) if described["kind"] == "osd buffer" else None


def mean_difference(a, b):
    assert len(a) == len(b)
    return sum(abs(x - y) for x, y in zip(a, b)) / len(a)


def make_picture(*arguments, pixels=b""):
    """The bitmap or Targa file that the make_picture program writes
    (make_picture/main.cpp tells its options): the tests hold pictures, the
    format layer the layout of their files."""
    result = subprocess.run([ARGS.make_picture, *map(str, arguments)], input=pixels, capture_output=True,
                            timeout=120)
    assert result.returncode == 0, (arguments, result.stderr.decode())
    return result.stdout


def hex_colours(palette):
    return ",".join("%02X%02X%02X" % tuple(colour) for colour in palette)


def targa(width, height, depth, stored=None, image_type=2, descriptor=0x20, image_id=""):
    """A Targa image of the pixel bytes as stored, by default a pattern that
    uses every byte."""
    if stored is None:
        stored = bytes((i * 7) & 255 for i in range(width * height * (depth // 8)))
    options = ["--id", image_id] if image_id else []
    return make_picture("tga", "--width", width, "--height", height, "--depth", depth, "--type", image_type,
                        "--descriptor", descriptor, "--stored", *options, pixels=stored)


def targa_of(width, height, pixels, depth=24, descriptor=0x20):
    """A Targa image of pixels (red, green, blue and, at 32 bits, alpha; top
    row first), stored in the descriptor's row and column order."""
    return make_picture("tga", "--width", width, "--height", height, "--depth", depth, "--descriptor", descriptor,
                        pixels=pixels)


class ToolTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="nuvutils-cli-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def check(self, result, status, *fragments):
        self.assertEqual(result.returncode, status, result.stdout + result.stderr)
        for fragment in fragments:
            self.assertIn(fragment, result.stdout + result.stderr)

    def library_osd(self, bmp):
        """The OSD buffer that the library makes of a bitmap file, levels 0.
        Under the sanitizers, whose runtime an interpreter cannot load, the
        tool makes it: a plain bitmap goes to the library unchanged."""
        if "ASAN_OPTIONS" in os.environ:
            out = self.path("library.osd")
            self.check(run("osd", bmp, "-o", out), 0, "(bitmap)")
            return read(out)
        lib = ctypes.CDLL(ARGS.library)
        data = read(bmp)
        out = (ctypes.c_uint8 * 140000)()
        written = ctypes.c_int32()
        status = lib.nuvUtilsBmp2OsdBuff(data, len(data), out, len(out), ctypes.byref(written), None)
        self.assertEqual(status, 0)
        return bytes(out[:written.value])

    def library_still(self, tga, video_format):
        """The still frame that the library's own file export makes."""
        lib = ctypes.CDLL(ARGS.library)
        lib.nuvUtilsTga2Ybr.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32]
        lib.nuvUtilsTga2Ybr.restype = ctypes.c_int16
        out = self.path("library.ybr")
        self.assertEqual(lib.nuvUtilsTga2Ybr(tga.encode(), out.encode(), video_format, 0), 0)
        return read(out)


class CommandLineTest(ToolTest):
    """Usage errors exit with 2 before anything is converted; --help and
    --version with 0."""

    def test_help_and_version(self):
        self.check(run("--version"), 0, "nuvutils 1.0.0")
        self.check(run("--help"), 0, "still", "osd", "preview", "info")
        for command, option in [("still", "--anti-flicker"), ("still", "--aspect"), ("still", "--fit"),
                                ("still", "--scale"), ("still", "--background"), ("osd", "--levels"),
                                ("osd", "--pad"), ("preview", "--output"), ("info", "files")]:
            with self.subTest(command=command):
                self.check(run(command, "--help"), 0, option)

    def test_usage_errors_exit_2(self):
        png = sample("testcard_pal.png")
        cases = [
            [],
            ["convert", png],
            ["still", png],
            ["still", png, png, "-o", self.path("x.ybr")],
            ["still", png, "-o", self.path("x.ybr"), "-O", self.dir],
            ["still", png, "-o", self.path("x.ybr"), "--format", "secam"],
            ["still", png, "-o", self.path("x.ybr"), "--jobs", "0"],
            ["still", png, "-o", self.path("x.ybr"), "--aspect", "5:4"],
            ["still", png, "-o", self.path("x.ybr"), "--fit", "fill"],
            ["still", png, "-o", self.path("x.ybr"), "--scale", "cubic"],
            ["still", png, "-o", self.path("x.ybr"), "--background", "#12345"],
            ["still", png, "-o", self.path("x.ybr"), "--background", "sky"],
            ["still", png, sample("menu.png"), "-O", self.dir, "--preview", self.path("p.png")],
            ["still", sample("testcard_pal.png"), sample("testcard_pal.tga"), "-O", self.dir],
            ["osd", sample("menu.bmp")],
            ["osd", sample("menu.bmp"), "-o", self.path("x.osd"), "--levels", "0,1,2"],
            ["osd", sample("menu.bmp"), "-o", self.path("x.osd"), "--levels", ",".join(["5"] * 16)],
            ["preview", self.path("missing.ybr")],
            ["info"],
            ["still", png, "-o", self.path("x.ybr"), "--no-such-option"],
        ]
        for arguments in cases:
            with self.subTest(arguments=arguments):
                result = run(*arguments)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertNotEqual(result.stderr, "")
        self.assertFalse(os.path.exists(self.path("x.ybr")))
        self.assertFalse(os.path.exists(self.path("testcard_pal.ybr")))

    def test_bad_input_exits_1_and_names_the_file(self):
        text = self.write("notes.txt", b"not a picture at all\n")
        truncated = self.write("cut.png", read(fixture("gradient.png"))[:600])
        cases = [
            (["still", self.path("missing.png"), "-o", self.path("x.ybr")],
             ["cannot read " + self.path("missing.png") + ": No such file or directory"]),
            (["still", truncated, "-o", self.path("x.ybr")], ["cut.png", "png"]),
            (["still", text, "-o", self.path("x.ybr")], ["notes.txt", "not in a known format; the tool reads"]),
            (["osd", text, "-o", self.path("x.osd")], ["notes.txt", "not in a known format; the tool reads"]),
            (["osd", truncated, "-o", self.path("x.osd")], ["cut.png", "png"]),
            (["preview", text, "-o", self.path("x.png")], ["neither a still frame"]),
            (["info", text], ["unknown"]),
        ]
        for arguments, fragments in cases:
            with self.subTest(arguments=arguments):
                self.check(run(*arguments), 1, *fragments)
        for name in ("x.ybr", "x.osd", "x.png"):
            self.assertFalse(os.path.exists(self.path(name)), name)

    def test_too_many_colours_are_counted(self):
        # 192 columns of the gradient: an OSD overlay's width.
        picture = self.path("gradient192.png")
        convert(fixture("gradient.png"), "-crop", "192x150+0+0", "+repage", picture)
        colours = int(run("info", picture).stdout.split("colours:")[1].split()[0])
        self.assertGreater(colours, 16)
        self.check(run("osd", picture, "-o", self.path("x.osd")), 1, "has %d colours" % colours, "--quantize")


class StillTest(ToolTest):
    def convert(self, source, *options):
        out = self.path("out.ybr")
        self.check(run("still", source, "-o", out, *options), 0)
        return read(out)

    def test_png_and_jpeg_equal_targa_files_of_other_tools(self):
        for picture, made_by_other_tool in [("gradient.png", "gradient.tga"), ("gradient.png", "gradient_pil.tga"),
                                            ("gradient.jpg", "gradient_jpg.tga")]:
            for video_format in ("pal", "ntsc"):
                with self.subTest(picture=made_by_other_tool, format=video_format):
                    frame = self.convert(fixture(picture), "--format", video_format)
                    self.assertEqual(len(frame), PAL_SIZE if video_format == "pal" else NTSC_SIZE)
                    self.assertEqual(frame, self.convert(fixture(made_by_other_tool), "--format", video_format))

    @unittest.skipIf("ASAN_OPTIONS" in os.environ,
                     "an interpreter cannot load the instrumented library without preloading its runtime")
    def test_targa_goes_to_the_library_unchanged(self):
        for name, video_format, size in [("testcard_pal.tga", 1, PAL_SIZE), ("testcard_ntsc.tga", 2, NTSC_SIZE)]:
            with self.subTest(name=name):
                frame = self.convert(sample(name), "--format", "pal" if video_format == 1 else "ntsc")
                self.assertEqual(len(frame), size)
                self.assertEqual(frame, self.library_still(sample(name), video_format))

    def test_targa_in_every_row_and_column_order_gives_the_upright_frame(self):
        # One picture stored in each of the four orders, 24-bit and 32-bit
        # with opaque alpha bits announced: every file shows the same picture.
        width, height = 720, 576
        for depth, alpha_bits in [(24, 0), (32, 8)]:
            size = depth // 8
            pixels = b"".join(bytes((x & 255, y & 255, (x ^ y) & 255, 255)[:size]) for y in range(height)
                              for x in range(width))
            upright = None
            for descriptor in (0x20, 0x00, 0x30, 0x10):
                name = self.write("order.tga", targa_of(width, height, pixels, depth, descriptor | alpha_bits))
                with self.subTest(depth=depth, descriptor=hex(descriptor | alpha_bits)):
                    frame = self.convert(name)
                    if upright is None:
                        upright = frame
                    self.assertEqual(frame, upright)

    def test_bottom_up_targa_and_top_down_png_of_one_card_agree(self):
        self.assertEqual(self.convert(sample("testcard_pal.tga")), self.convert(sample("testcard_pal.png")))

    def test_failures_exit_1_in_plain_words(self):
        # A Targa cut short is decoded, not handed to the library, and the
        # decoder's refusal is told in plain words; a 16-bit frame goes to the
        # library as it is, whose filter refuses it.
        cases = [
            (targa(32, 32, 24)[:100], [], "its pixels end before its last row", "cut short"),
            (targa(720, 576, 16), ["--anti-flicker"], "-1", "anti-flicker filter refuses 16-bit pictures"),
        ]
        for data, options, *texts in cases:
            with self.subTest(text=texts[-1]):
                source = self.write("bad.tga", data)
                self.check(run("still", source, "-o", self.path("bad.ybr"), *options), 1, "bad.tga", *texts)
                self.assertFalse(os.path.exists(self.path("bad.ybr")))

    def test_anti_flicker_changes_the_frame(self):
        plain = self.convert(sample("testcard_pal.tga"))
        filtered = self.convert(sample("testcard_pal.tga"), "--anti-flicker")
        self.assertEqual(len(filtered), PAL_SIZE)
        self.assertNotEqual(plain, filtered)

    def test_batch_with_one_bad_file_converts_the_others(self):
        inputs = [sample("testcard_pal.tga"), self.write("broken.tga", targa(32, 32, 24)[:100]),
                  fixture("gradient.png"), fixture("gradient_jpg.tga")]
        out = self.path("frames")
        result = run("still", *inputs, "-O", out, "--jobs", "3")
        self.check(result, 1, "1 of 4 pictures failed", "broken.tga", "cut short")
        self.assertEqual(sorted(os.listdir(out)), ["gradient.ybr", "gradient_jpg.ybr", "testcard_pal.ybr"])
        self.assertEqual(read(os.path.join(out, "testcard_pal.ybr")), self.convert(sample("testcard_pal.tga")))
        self.assertEqual(read(os.path.join(out, "gradient.ybr")), self.convert(fixture("gradient.png")))

    def test_parallel_batch_equals_single_conversions(self):
        names = []
        for i, source in enumerate([sample("testcard_pal.tga"), sample("testcard_pal.png"), fixture("gradient.png"),
                                    fixture("gradient.jpg"), sample("testcard_ntsc.tga")] * 2):
            names.append(self.write("in%02d%s" % (i, os.path.splitext(source)[1]), read(source)))
        out = self.path("frames")
        self.check(run("still", *names, "-O", out, "--jobs", "8", "--format", "ntsc"), 0)
        for name in names:
            stem = os.path.splitext(os.path.basename(name))[0]
            with self.subTest(name=stem):
                self.assertEqual(read(os.path.join(out, stem + ".ybr")), self.convert(name, "--format", "ntsc"))

    def test_quiet_prints_nothing_on_success(self):
        result = run("-q", "still", sample("testcard_pal.png"), "-o", self.path("q.ybr"))
        self.check(result, 0)
        self.assertEqual(result.stdout + result.stderr, "")


class OsdTest(ToolTest):
    def convert(self, source, *options):
        out = self.path("out.osd")
        self.check(run("osd", source, "-o", out, *options), 0)
        return read(out)

    def test_bitmap_gives_header_palette_and_two_fields(self):
        osd = self.convert(sample("menu.bmp"))
        self.assertEqual(osd_size(osd), (720, 576))

    def test_palette_png_keeps_indices_and_turns_alpha_into_levels(self):
        # menu.png carries the palette of menu.bmp with alpha 0, 128, 255, 255, 255, 255, 64, 191, 255...
        levels = "4,2,0,0,0,0,3,1,0,0,0,0,0,0,0,0"
        self.assertEqual(self.convert(sample("menu.png")), self.convert(sample("menu.bmp"), "--levels", levels))

    def test_palette_indices_above_15_move_down_in_palette_order(self):
        # Four colours at indices 3, 40, 200 and 255 of a 256-entry palette give
        # the OSD of the same picture whose palette holds just them, at 0 to 3.
        colours = [(200, 30, 30), (30, 200, 30), (30, 30, 200), (250, 250, 250)]
        used = [3, 40, 200, 255]
        palette = [(i, i, i) for i in range(256)]
        for index, colour in zip(used, colours):
            palette[index] = colour
        pattern = [(x // 8 + y) % 4 for y in range(4) for x in range(32)]
        wide = write_palette_png(self.path("wide.png"), 32, 4, palette, [used[i] for i in pattern])
        narrow = write_palette_png(self.path("narrow.png"), 32, 4, colours, pattern)
        osd = self.convert(wide)
        self.assertEqual(osd, self.convert(narrow))
        self.assertEqual(set(osd[OSD_FIELDS_AT:]), {0x00, 0x11, 0x22, 0x33})

    def test_levels_option_overrides_alpha(self):
        opaque = self.convert(sample("menu.png"), "--levels", ",".join(["0"] * 16))
        self.assertEqual(opaque, self.convert(sample("menu.bmp")))

    def test_rgba_png_of_few_colours(self):
        osd = self.convert(fixture("overlay_rgba.png"))
        self.assertEqual(osd_size(osd), (64, 32))
        preview = self.path("overlay.png")
        self.check(run("preview", self.path("out.osd"), "-o", preview), 0)
        width, height, channels, pixels = read_png(preview)
        self.assertEqual((width, height, channels), (64, 32, 4))
        alpha = lambda x, y: pixels[(y * width + x) * 4 + 3]
        self.assertEqual([alpha(0, 0), alpha(10, 5), alpha(20, 12), alpha(26, 14), alpha(62, 3)], [0, 128, 255, 255, 64])

    def test_quantize_reduces_many_colours(self):
        # gradient.png is 200 x 150; the OSD needs a multiple of 16 columns,
        # which is checked before the picture is quantised.
        self.check(run("osd", fixture("gradient.png"), "-o", self.path("g.osd"), "--quantize"), 1,
                   "is 200 x 150; an OSD needs a width that is a multiple of 16", "--pad")
        self.assertEqual(osd_size(self.convert(fixture("gradient.png"), "--quantize", "--pad")), (208, 150))
        card = self.convert(sample("testcard_pal.png"), "--quantize")
        self.assertEqual(osd_size(card), (720, 576))
        self.check(run("preview", self.path("out.osd"), "-o", self.path("card.png")), 0)
        _, _, _, pixels = read_png(self.path("card.png"))
        self.assertLessEqual(len({pixels[i:i + 4] for i in range(0, len(pixels), 4)}), 16)

    def test_pad_adds_transparent_columns_and_rows(self):
        # 200 x 151, four opaque colours in quadrants: padded to 208 x 152.
        colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]
        pixels = b"".join(bytes(colours[(y >= 75) * 2 + (x >= 100)]) + b"\xff" for y in range(151) for x in range(200))
        picture = write_png(self.path("odd.png"), 200, 151, 4, pixels)
        self.check(run("osd", picture, "-o", self.path("odd.osd")), 1, "200 x 151", "multiple of 16", "--pad")
        self.assertFalse(os.path.exists(self.path("odd.osd")))
        osd = self.convert(picture, "--pad")
        self.assertEqual(osd_size(osd), (208, 152))
        preview = self.path("odd_preview.png")
        self.check(run("preview", self.path("out.osd"), "-o", preview), 0)
        width, height, channels, shown = read_png(preview)
        self.assertEqual((width, height, channels), (208, 152, 4))
        pixel = lambda x, y: tuple(shown[(y * width + x) * 4:(y * width + x) * 4 + 4])
        self.assertEqual([pixel(10, 10)[3], pixel(150, 140)[3], pixel(199, 150)[3]], [255, 255, 255])
        self.assertEqual([pixel(200, 0)[3], pixel(207, 80)[3], pixel(0, 151)[3], pixel(207, 151)[3]], [0, 0, 0, 0])

    def test_any_picture_of_few_colours(self):
        reference = self.convert(fixture("overlay_rgba.png"))
        for name, arguments in [("overlay.webp", ["-define", "webp:lossless=true"]), ("overlay.tiff", [])]:
            with self.subTest(name=name):
                picture = self.path(name)
                convert(fixture("overlay_rgba.png"), *arguments, picture)
                self.assertEqual(self.convert(picture), reference)

    def test_library_refusals_exit_1(self):
        bmp = read(sample("menu.bmp"))
        wide = make_picture("edit", "bmp", "--set", "width=712", pixels=bmp)
        deep = make_picture("edit", "bmp", "--set", "bits=8", pixels=bmp)
        # An 8-bit bitmap is a picture for the decoder, which finds the pixels missing.
        for data, text in [(wide, "is 712 x 576; an OSD needs a width that is a multiple of 16"),
                           (deep, "the Windows bitmap cannot be decoded; it is damaged or cut short")]:
            with self.subTest(text=text):
                self.check(run("osd", self.write("bad.bmp", bytes(data)), "-o", self.path("bad.osd")), 1, text)
                self.assertFalse(os.path.exists(self.path("bad.osd")))


def bitmap4(width, height, palette, index_at):
    """A 4-bit Windows bitmap with a table of 16 colours; palette holds up to
    16 (r, g, b), index_at(x, y) gives the index of each pixel, top row first."""
    indices = bytes(index_at(x, y) for y in range(height) for x in range(width))
    return make_picture("bmp", "--width", width, "--height", height, "--bits", 4, "--palette", hex_colours(palette),
                        "--table-entries", 16, "--colors-used", 16, pixels=indices)


def pixel_at(png, x, y):
    width, _, channels, pixels = png
    start = (y * width + x) * channels
    return tuple(pixels[start:start + 3])


class PreviewTest(ToolTest):
    GREY = (112, 112, 112)

    def frame(self, name, video_format="pal", pixel_at_column=None):
        """A still frame made by the tool from a Targa whose columns are all
        grey, or pixel_at_column(x) as (r, g, b)."""
        height = 576 if video_format == "pal" else 480
        colour = pixel_at_column or (lambda x: self.GREY)
        row = b"".join(bytes(colour(x)) for x in range(720))
        tga = self.write(name + ".tga", targa_of(720, height, row * height))
        self.check(run("still", tga, "-o", self.path(name + ".ybr"), "--format", video_format), 0)
        return self.path(name + ".ybr")

    def preview(self, source, *options):
        out = self.path("preview.png")
        self.check(run("preview", source, "-o", out, *options), 0)
        return read_png(out)

    def test_still_preview_looks_like_the_card(self):
        frame = self.path("card.ybr")
        preview = self.path("card.png")
        self.check(run("still", sample("testcard_pal.tga"), "-o", frame, "--preview", preview), 0)
        self.assertEqual(read_png(preview), self.preview(frame))
        # A frame made for 16:9 is previewed at 16:9.
        self.check(run("still", sample("testcard_pal.tga"), "-o", frame, "--aspect", "16:9", "--preview", preview), 0)
        self.assertEqual(read_png(preview)[:2], (1024, 576))
        self.assertEqual(read_png(preview), self.preview(frame, "--aspect", "16:9"))
        shown = self.preview(frame, "--raw-pixels")
        _, _, _, original = read_png(sample("testcard_pal.png"))
        self.assertEqual(shown[:3], (720, 576, 3))
        error = sum(abs(a - b) for a, b in zip(shown[3], original)) / len(original)
        self.assertLess(error, 6.0)
        # Inside a colour bar, away from edges, the colour comes back closely.
        for x, y, colour in [(80, 100, (191, 191, 191)), (560, 100, (0, 0, 191)), (400, 100, (191, 0, 191))]:
            for got, want in zip(pixel_at(shown, x, y), colour):
                self.assertLessEqual(abs(got - want), 8, (x, y, pixel_at(shown, x, y)))

    def test_raw_pixels_converted_again_give_the_same_frame(self):
        # For every frame the tool makes, the stored pixels shown and
        # converted again are that frame, byte for byte: the samples, a photo
        # and noise, of both formats, with and without the anti-flicker filter.
        import random
        noise = write_png(self.path("noise.png"), 360, 300, 3, random.Random(29).randbytes(360 * 300 * 3))
        cases = [(sample("testcard_pal.tga"), "pal", []), (sample("testcard_ntsc.tga"), "ntsc", []),
                 (sample("photo.png"), "pal", []), (sample("photo.png"), "ntsc", ["--anti-flicker"]),
                 (sample("testcard_pal.tga"), "pal", ["--anti-flicker"]), (noise, "pal", []),
                 (noise, "ntsc", ["--anti-flicker"])]
        for source, video_format, options in cases:
            with self.subTest(source=os.path.basename(source), format=video_format, options=options):
                frame, shown, again = self.path("f.ybr"), self.path("f.png"), self.path("g.ybr")
                self.check(run("still", source, "-o", frame, "--format", video_format, *options), 0)
                result = run("--verbose", "preview", frame, "--raw-pixels", "-o", shown)
                self.check(result, 0)
                self.assertNotIn("no colour converts", result.stderr)
                self.check(run("still", shown, "-o", again, "--format", video_format), 0)
                self.assertEqual(read(again), read(frame))

    def test_values_no_colour_converts_to_are_counted_with_verbose(self):
        # A frame the library did not make: luma 0 throughout has no colour.
        frame = self.write("dark.ybr", bytes(NTSC_SIZE))
        result = run("--verbose", "preview", frame, "--raw-pixels", "-o", self.path("dark.png"))
        self.check(result, 0)
        self.assertIn("345600 pixels hold values that no colour converts to", result.stderr)
        self.assertNotIn("no colour", run("preview", frame, "--raw-pixels", "-o", self.path("dark.png")).stderr)

    def test_raw_pixels_are_the_stored_columns_as_before(self):
        # The fixture is the tool's preview of the card at its stored pixels,
        # with the colours mapped back to what converts to the stored values.
        frame = self.path("card.ybr")
        self.check(run("still", sample("testcard_pal.tga"), "-o", frame), 0)
        self.assertEqual(self.preview(frame, "--raw-pixels"), read_png(fixture("testcard_pal_stored.png")))

    def test_display_aspect_sizes_and_resampling(self):
        # One-pixel lines at several phases against the output grid: a
        # resampler keeps each line's weight (its width in stored pixels times
        # the stretch) and its place; dropping or doubling columns does not.
        lines = [100, 161, 222, 283, 344, 405, 466]
        line_grey = (212, 212, 212)
        cases = [("pal", [], 768), ("pal", ["--aspect", "4:3"], 768), ("pal", ["--aspect", "16:9"], 1024),
                 ("ntsc", [], 640), ("ntsc", ["--aspect", "16:9"], 853),
                 ("pal", ["--raw-pixels"], 720), ("ntsc", ["--raw-pixels"], 720)]
        frames = {f: self.frame(f, f, lambda x: line_grey if x in lines else self.GREY) for f in ("pal", "ntsc")}
        stored = self.preview(frames["pal"], "--raw-pixels")
        background = pixel_at(stored, 0, 0)[1]
        line = pixel_at(stored, lines[0], 0)[1]
        for video_format, options, width in cases:
            with self.subTest(format=video_format, options=options):
                height = 576 if video_format == "pal" else 480
                shown = self.preview(frames[video_format], *options)
                self.assertEqual(shown[:3], (width, height, 3))
                stretch = width / 720
                row = [pixel_at(shown, x, height // 2)[1] - background for x in range(width)]
                for x in lines:
                    centre = (x + 0.5) * stretch - 0.5
                    near = range(int(centre) - 4, int(centre) + 6)
                    weight = sum(row[i] for i in near) / (line - background)
                    place = sum(i * row[i] for i in near) / sum(row[i] for i in near)
                    self.assertAlmostEqual(weight, stretch, delta=0.1, msg=(x, [row[i] for i in near]))
                    self.assertAlmostEqual(place, centre, delta=0.5, msg=(x, [row[i] for i in near]))
                # Away from the lines, the grey is untouched.
                self.assertEqual(row[0], 0)
                self.assertEqual(row[width - 1], 0)

    def test_safe_areas_outline_90_and_80_percent(self):
        cyan, yellow = (0, 255, 255), (255, 255, 0)
        # format, options: width, height, action-safe margins (x, y), title-safe margins (x, y)
        cases = [("pal", [], (768, 576), (38, 29), (77, 58)),
                 ("pal", ["--aspect", "16:9"], (1024, 576), (51, 29), (102, 58)),
                 ("ntsc", [], (640, 480), (32, 24), (64, 48)),
                 ("ntsc", ["--aspect", "16:9"], (853, 480), (43, 24), (85, 48)),
                 ("pal", ["--raw-pixels"], (720, 576), (36, 29), (72, 58))]
        frames = {f: self.frame(f, f) for f in ("pal", "ntsc")}
        for video_format, options, (width, height), action, title in cases:
            with self.subTest(format=video_format, options=options):
                shown = self.preview(frames[video_format], "--safe-area", *options)
                self.assertEqual(shown[:2], (width, height))
                grey = pixel_at(shown, 0, 0)
                self.assertEqual(pixel_at(shown, width // 2, height // 2), grey)

                def marks(colour, along_row):
                    if along_row:
                        return [x for x in range(width) if pixel_at(shown, x, height // 2) == colour]
                    return [y for y in range(height) if pixel_at(shown, width // 2, y) == colour]

                self.assertEqual(marks(cyan, True), [action[0], width - 1 - action[0]])
                self.assertEqual(marks(yellow, True), [title[0], width - 1 - title[0]])
                self.assertEqual(marks(cyan, False), [action[1], height - 1 - action[1]])
                self.assertEqual(marks(yellow, False), [title[1], height - 1 - title[1]])
                # The outline's top edge runs from its left edge to its right one.
                top = [pixel_at(shown, x, action[1]) for x in range(action[0] - 1, width - action[0] + 1)]
                self.assertEqual(top, [grey] + [cyan] * (width - 2 * action[0]) + [grey])

    def overlay(self):
        """An 80 x 16 OSD buffer: on its even rows five bands of 16 columns in
        palette colours 0 to 4 at blend levels 0 to 4, on its odd rows colour 5
        (opaque)."""
        palette = [(250, 250, 250), (220, 30, 30), (30, 200, 40), (40, 40, 230), (240, 220, 20), (200, 0, 200)]
        bmp = self.write("bands.bmp", bitmap4(80, 16, palette, lambda x, y: x // 16 if y % 2 == 0 else 5))
        osd = self.path("bands.osd")
        self.check(run("osd", bmp, "-o", osd, "--levels", "0,1,2,3,4" + ",0" * 11), 0)
        shown = self.preview(osd)
        colours = [pixel_at(shown, 16 * i + 8, 0) for i in range(5)] + [pixel_at(shown, 8, 1)]
        return osd, colours

    def test_osd_over_a_still_mixes_by_blend_level(self):
        osd, colours = self.overlay()
        frame = self.frame("grey")
        still = pixel_at(self.preview(frame, "--raw-pixels"), 0, 0)
        shown = self.preview(frame, "--osd", osd, "--raw-pixels")
        for level in range(5):
            want = tuple((o * (4 - level) + s * level + 2) // 4 for o, s in zip(colours[level], still))
            for x in (16 * level, 16 * level + 15):
                with self.subTest(level=level, x=x):
                    self.assertEqual(pixel_at(shown, x, 0), want)
                    self.assertEqual(pixel_at(shown, x, 14), want)
        self.assertEqual(pixel_at(shown, 4, 1), colours[5])
        self.assertEqual(pixel_at(shown, 4, 15), colours[5])
        self.assertEqual(pixel_at(shown, 80, 0), still)
        self.assertEqual(pixel_at(shown, 4, 16), still)
        self.assertEqual(colours[4], (0, 0, 0))  # an invisible colour keeps nothing but its level

    def test_osd_at_places_the_overlay_and_keeps_its_fields(self):
        osd, colours = self.overlay()
        frame = self.frame("grey")
        still = pixel_at(self.preview(frame, "--raw-pixels"), 0, 0)
        for x, y in [(0, 0), (100, 50), (640, 560)]:
            with self.subTest(x=x, y=y):
                shown = self.preview(frame, "--osd", osd, "--osd-at", "%d,%d" % (x, y), "--raw-pixels")
                self.assertEqual(pixel_at(shown, x, y), colours[0])      # field 1 on the frame's first field
                self.assertEqual(pixel_at(shown, x, y + 1), colours[5])  # field 2 on its second
                self.assertEqual(pixel_at(shown, x + 79, y + 15), colours[5])
                for outside in [(x - 1, y), (x, y - 1), (x + 80, y + 1), (x, y + 16)]:
                    if 0 <= outside[0] < 720 and 0 <= outside[1] < 576:
                        self.assertEqual(pixel_at(shown, *outside), still, outside)
        # At display aspect the overlay is mixed in first and stretched with the frame.
        shown = self.preview(frame, "--osd", osd, "--osd-at", "100,50")
        self.assertEqual(shown[:2], (768, 576))
        self.assertEqual(pixel_at(shown, 110, 51), colours[5])
        self.assertEqual(pixel_at(shown, 110, 49), still)

    def test_refused_requests(self):
        osd, _ = self.overlay()
        frame = self.frame("grey")
        ntsc = self.frame("ntsc", "ntsc")
        card = self.write("card.osd", read(self.path("bands.osd")))
        cases = [
            (["--osd", osd, "--osd-at", "1,0"], 2, "even"),
            (["--osd", osd, "--osd-at", "0,3"], 2, "even"),
            (["--osd", osd, "--osd-at", "-2,0"], 2, "--osd-at"),
            (["--osd", osd, "--osd-at", "2"], 2, "--osd-at"),
            (["--osd-at", "2,2"], 2, "--osd"),
            (["--raw-pixels", "--aspect", "4:3"], 2, "--aspect and --raw-pixels cannot be given together"),
            (["--aspect", "3:2"], 2, "--aspect"),
            (["--osd", osd, "--osd-at", "642,0"], 1, "does not fit the 720 x 576 frame"),
            (["--osd", osd, "--osd-at", "0,562"], 1, "does not fit"),
            (["--osd", frame], 1, "not an OSD buffer"),
            (["--osd", self.path("missing.osd")], 1, "missing.osd"),
        ]
        for options, status, text in cases:
            with self.subTest(options=options):
                self.check(run("preview", frame, "-o", self.path("x.png"), *options), status, text)
        self.check(run("preview", ntsc, "-o", self.path("x.png"), "--osd", osd, "--osd-at", "0,466"), 1,
                   "720 x 480 frame")
        # An OSD buffer belongs to no video format: it is shown as stored.
        # The message names only the options given.
        for options, named in ((["--aspect", "4:3"], "--aspect applies"), (["--safe-area"], "--safe-area applies"),
                               (["--osd", card], "--osd applies"),
                               (["--safe-area", "--osd", card], "--safe-area and --osd apply")):
            with self.subTest(options=options):
                result = run("preview", osd, "-o", self.path("x.png"), *options)
                self.check(result, 2, named + " to a still frame; an OSD buffer is shown at its stored pixels")
                self.assertEqual(result.stderr.count("--"), len([o for o in options if o.startswith("--")]))
        self.assertFalse(os.path.exists(self.path("x.png")))
        self.assertEqual(self.preview(osd, "--raw-pixels"), self.preview(osd))

    def test_greys_and_primaries_come_back(self):
        # 18-pixel-wide stripes of a frame-sized Targa, which the library takes as it is.
        colours = [(0, 0, 0), (255, 255, 255), (18, 18, 18), (30, 30, 30), (64, 64, 64), (128, 128, 128),
                   (200, 200, 200), (240, 240, 240), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0),
                   (0, 255, 255), (255, 0, 255), (10, 10, 10)]
        row = b"".join(bytes(colour) * 48 for colour in colours)
        source = self.write("stripes.tga", targa_of(720, 576, row * 576))
        frame = self.path("stripes.ybr")
        self.check(run("still", source, "-o", frame), 0)
        shown = self.path("stripes.png")
        self.check(run("preview", frame, "-o", shown, "--raw-pixels"), 0)
        width, _, channels, pixels = read_png(shown)
        for i, colour in enumerate(colours):
            with self.subTest(colour=colour):
                at = (100 * width + 48 * i + 24) * channels
                back = tuple(pixels[at:at + 3])
                if colour in ((0, 0, 0), (255, 255, 255)):
                    self.assertEqual(back, colour)
                elif colour == (10, 10, 10):
                    # Below the black level every grey is black.
                    self.assertEqual(back, (0, 0, 0))
                else:
                    # Greys within the one step by which luma holds two greys as one, primaries two.
                    limit = 1 if len(set(colour)) == 1 else 2
                    self.assertLessEqual(max(abs(a - b) for a, b in zip(back, colour)), limit, back)
        # The bars of a still frame are black.
        bars = self.path("bars.ybr")
        self.check(run("still", fixture("overlay_rgba.png"), "-o", bars), 0)
        self.check(run("preview", bars, "-o", shown, "--raw-pixels"), 0)
        width, _, channels, pixels = read_png(shown)
        self.assertEqual(tuple(pixels[(10 * width + 5) * channels:][:3]), (0, 0, 0))

    def test_still_round_trip_through_preview(self):
        frame = self.path("card.ybr")
        self.check(run("still", sample("testcard_ntsc.tga"), "-o", frame, "--format", "ntsc"), 0)
        self.check(run("preview", frame, "-o", self.path("card.png"), "--raw-pixels"), 0, "still frame")
        self.assertEqual(read_png(self.path("card.png"))[:3], (720, 480, 3))
        self.check(run("still", self.path("card.png"), "-o", self.path("again.ybr"), "--format", "ntsc"), 0)
        first, again = read(frame), read(self.path("again.ybr"))
        luma = 720 * 480
        # Only pixels whose block took its chroma from a very different
        # neighbour come back further off, where the colour is clipped.
        for area in (slice(0, luma), slice(luma, len(first))):
            off = sum(1 for a, b in zip(first[area], again[area]) if abs(a - b) > 2)
            self.assertLess(off, len(first[area]) // 200)

    def test_osd_round_trip_through_preview(self):
        osd = self.path("menu.osd")
        preview = self.path("menu_preview.png")
        self.check(run("osd", sample("menu.png"), "-o", osd, "--preview", preview), 0)
        width, height, channels, pixels = read_png(preview)
        self.assertEqual((width, height, channels), (720, 576, 4))
        self.assertEqual(pixels[3], 0)  # the clear corner
        # The preview is RGBA, so its palette comes in order of appearance;
        # converted back, it must show exactly the same picture.
        self.check(run("osd", preview, "-o", self.path("again.osd"), "--preview", self.path("again.png")), 0)
        self.assertEqual(len(read(self.path("again.osd"))), len(read(osd)))
        self.assertEqual(read_png(self.path("again.png")), (width, height, channels, pixels))


class PictureTest(ToolTest):
    """Pictures of every kind come out upright and in sRGB, flattened over the
    background; broken ones are refused with the decoder's reason."""

    def frame(self, source, *options):
        out = self.path("frame.ybr")
        if os.path.exists(out):
            os.remove(out)
        self.check(run("still", source, "-o", out, *options), 0)
        return read(out)

    def test_exif_orientation_is_applied(self):
        # 320 x 240 white, a red block at the top left and a blue one at the bottom right.
        pixels = b"".join(bytes((255, 0, 0) if x < 100 and y < 80 else (0, 0, 255) if x >= 240 and y >= 180
                                else (255, 255, 255)) for y in range(240) for x in range(320))
        small = write_png(self.path("upright.png"), 320, 240, 3, pixels)
        # Five times larger, so that the JPEG decoder reduces it while it decodes.
        large = self.path("large.png")
        convert(small, "-filter", "point", "-resize", "500%", large)
        for upright in (small, large):
            upright_jpeg = self.path("upright.jpg")
            convert(upright, "-quality", "100", upright_jpeg)
            for orientation, turn in [(2, ["-flop"]), (3, ["-rotate", "180"]), (5, ["-transpose"]),
                                      (6, ["-rotate", "-90"]), (8, ["-rotate", "90"])]:
                stored = self.path("stored.jpg")
                convert(upright, *turn, "-quality", "100", stored)
                tagged = self.write("tagged.jpg", with_orientation(read(stored), orientation))
                for scale in ("lanczos", "nearest"):
                    with self.subTest(picture=os.path.basename(upright), orientation=orientation, scale=scale):
                        expected = self.frame(upright_jpeg, "--scale", scale)
                        self.assertLess(mean_difference(self.frame(tagged, "--scale", scale), expected), 0.5)
                        self.assertGreater(mean_difference(self.frame(stored, "--scale", scale), expected), 5)

    def test_files_above_16_mb_give_the_frame_of_the_same_bytes_read_whole(self):
        # Above 16 MB only the head of a file is read to tell its kind, and a
        # picture other than a Targa is decoded from the file itself; standard
        # input is always read whole.
        import random
        width, height = 2400, 2400
        noise = random.Random(23).randbytes(width * height * 3)
        png = write_png(self.path("noise.png"), width, height, 3, noise)
        tga = self.write("noise.tga", targa_of(width, height, noise))
        for source in (png, tga):
            with self.subTest(source=os.path.basename(source)):
                self.assertGreater(os.path.getsize(source), 16 << 20)
                out = self.path("big.ybr")
                self.check(run("still", source, "-o", out), 0)
                piped = subprocess.run([ARGS.tool, "still", "-", "-o", "-"], input=read(source),
                                       capture_output=True, timeout=120)
                self.assertEqual(piped.returncode, 0, piped.stderr)
                self.assertEqual(read(out), piped.stdout)

    def test_every_kind_of_picture(self):
        source = fixture("gradient.png")
        reference = self.frame(source)
        # (file, convert's arguments, mean difference allowed from the PNG's frame)
        cases = [
            ("lossless.webp", ["-define", "webp:lossless=true"], 0),
            ("picture.tiff", [], 0),
            ("deep.png", ["-depth", "16"], 0),
            ("truecolour.bmp", ["-type", "TrueColor", "BMP3:"], 0),
            ("run_length.tga", ["-compress", "RLE", "-orient", "TopLeft"], 0),
            ("palette.bmp", ["-colors", "256", "-type", "Palette", "BMP3:"], 6),
            ("picture.gif", [], 6),
            # ImageMagick separates CMYK by formula, libvips takes it back through a press profile.
            ("cmyk.jpg", ["-colorspace", "CMYK", "-quality", "100"], 16),
        ]
        for name, arguments, allowed in cases:
            with self.subTest(name=name):
                picture = self.path(name)
                prefix = [a for a in arguments if a.endswith(":")]
                convert(source, *[a for a in arguments if not a.endswith(":")], "".join(prefix) + picture)
                self.assertLessEqual(mean_difference(self.frame(picture), reference), allowed)
        for name, compression in [("picture.avif", "av1"), ("picture.heic", "hevc")]:
            with self.subTest(name=name):
                picture = self.path(name)
                vips("heifsave", source, picture, "--compression", compression, "--Q", "95")
                self.assertLessEqual(mean_difference(self.frame(picture), reference), 3)

    def test_embedded_profile_is_applied(self):
        # The gradient's colours moved into Display P3, with that profile embedded.
        source = fixture("gradient.png")
        tagged = self.path("p3.png")
        vips("icc_transform", source, tagged, "p3", "--input-profile", "srgb")
        untagged = self.path("p3_untagged.png")
        vips("copy", tagged, untagged + "[strip]")
        for scale in ("lanczos", "nearest"):
            with self.subTest(scale=scale):
                reference = self.frame(source, "--scale", scale)
                self.assertLess(mean_difference(self.frame(tagged, "--scale", scale), reference), 1)
                self.assertGreater(mean_difference(self.frame(untagged, "--scale", scale), reference), 3)

    def test_grey_pictures_stay_grey(self):
        ramp = bytes(x * 255 // 199 for y in range(150) for x in range(200))
        grey_alpha = b"".join(bytes((v, 255 - v)) for v in ramp)
        deep_grey = b"".join(struct.pack(">H", v * 257) for v in ramp)
        for name, channels, pixels, depth in [("grey.png", 1, ramp, 8), ("grey_alpha.png", 2, grey_alpha, 8),
                                              ("grey16.png", 1, deep_grey, 16)]:
            with self.subTest(name=name):
                frame = self.frame(write_png(self.path(name), 200, 150, channels, pixels, depth),
                                   "--background", "grey")
                self.assertEqual({chroma(frame, x, y) for x in range(0, 720, 14) for y in range(0, 576, 18)},
                                 {(128, 128)})
                self.assertGreater(luma(frame, 600, 288), luma(frame, 120, 288) + 100 if channels != 2 else 0)

    def test_alpha_is_flattened_premultiplied_over_the_background(self):
        # 720 x 576 red, its alpha rising from 0 at the left to 255 at the right;
        # of the frame's size, so no pixel is resampled.
        row = b"".join(bytes((255, 0, 0, x * 255 // 719)) for x in range(720))
        ramp = write_png(self.path("ramp.png"), 720, 576, 4, row * 576)
        white_picture = write_png(self.path("white.png"), 720, 576, 3, b"\xff" * (720 * 576 * 3))
        white_luma = luma(self.frame(white_picture), 0, 0)
        over_black = self.frame(ramp)
        over_white = self.frame(ramp, "--background", "white")
        self.assertEqual(self.frame(ramp, "--background", "#FFFFFF"), over_white)
        self.assertEqual(self.frame(ramp, "--background", "Black"), over_black)
        # Alpha 0 shows the background alone; alpha 1 (column 3) next to nothing of the red.
        self.assertEqual([luma(over_black, 0, 10), chroma(over_black, 0, 10)], [16, (128, 128)])
        self.assertEqual([luma(over_white, 0, 10), chroma(over_white, 0, 10)], [white_luma, (128, 128)])
        self.assertLessEqual(luma(over_black, 3, 10), 17)
        self.assertGreaterEqual(luma(over_white, 3, 10), white_luma - 1)
        black_row = [luma(over_black, x, 10) for x in range(0, 720, 8)]
        white_row = [luma(over_white, x, 10) for x in range(0, 720, 8)]
        self.assertEqual(black_row, sorted(black_row))
        self.assertEqual(white_row, sorted(white_row, reverse=True))
        # Opaque at the right, the same red over either background.
        self.assertEqual([luma(over_black, 719, 10), chroma(over_black, 718, 10)],
                         [luma(over_white, 719, 10), chroma(over_white, 718, 10)])

    def test_broken_pictures_are_refused_with_the_reason(self):
        jpeg = read(fixture("gradient.jpg"))
        png = bytearray(read(fixture("gradient.png")))
        crc_broken = bytearray(png)
        crc_broken[len(png) // 2] ^= 0xFF
        run_length = self.path("run_length.tga")
        convert(fixture("gradient.png"), "-compress", "RLE", run_length)
        run_length = read(run_length)
        damaged = "cannot be decoded; it is damaged or cut short"
        cut_short = "the JPEG picture cannot be decoded; it is cut short (its data end before its end-of-image marker)"
        cases = [("cut.jpg", jpeg[:len(jpeg) // 2], cut_short, None),
                 ("cut.png", png[:len(png) // 2], "past the end of the file", None),
                 ("broken.png", bytes(crc_broken), "the PNG picture " + damaged, "libpng"),
                 ("cut.tga", run_length[:len(run_length) // 2], "the Targa image cannot be decoded",
                  "unable to read image data")]
        # The plain words always; the decoder's own only with --verbose.
        for name, data, plain, raw in cases:
            for scale in ("lanczos", "nearest"):
                with self.subTest(name=name, scale=scale):
                    out = self.path("broken.ybr")
                    source = self.write(name, data)
                    result = run("still", source, "-o", out, "--scale", scale)
                    self.check(result, 1, name, plain)
                    if raw is not None:
                        self.assertNotIn(raw, result.stderr)
                        self.check(run("--verbose", "still", source, "-o", out, "--scale", scale), 1, plain, raw)
                    self.assertFalse(os.path.exists(out))

    def test_a_jpeg_cut_short_is_refused_every_time(self):
        # libvips notices a cut only in some decodes (never with shrink-on-load);
        # the tool's walk over the markers is not fooled by an end marker inside
        # an embedded thumbnail, and takes bytes after the end as no cut.
        jpeg = read(fixture("gradient.jpg"))
        progressive = self.path("progressive.jpg")
        convert(fixture("gradient.png"), "-interlace", "JPEG", progressive)
        progressive = read(progressive)
        large = self.path("large.jpg")
        vips("gaussnoise", large, "2400", "1800")
        large = read(large)
        thumbnail = b"Exif\x00\x00" + jpeg[:600] + b"\xff\xd9"
        with_thumbnail = jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(thumbnail) + 2) + thumbnail + jpeg[2:]
        cut_short = "it is cut short (its data end before its end-of-image marker)"
        cases = [("whole, with bytes after its end", jpeg + b"trailing bytes", 0),
                 ("cut in its scan", jpeg[:len(jpeg) * 3 // 4], 1),
                 ("cut before its end marker", jpeg[:-2], 1),
                 ("progressive, cut in a later scan", progressive[:len(progressive) * 3 // 4], 1),
                 ("shrunk on load, cut", large[:len(large) * 3 // 4], 1),
                 ("an end marker in its thumbnail, cut", with_thumbnail[:len(with_thumbnail) - 100], 1)]
        for name, data, status in cases:
            source = self.write("picture.jpg", data)
            for command, outputs in (("still", ["-o", self.path("x.ybr")]),
                                     ("osd", ["-o", self.path("x.osd"), "--pad", "--quantize"])):
                with self.subTest(case=name, command=command):
                    result = run(command, source, *outputs)
                    self.check(result, status, *([cut_short] if status else []))
                    if status == 0:
                        self.assertNotIn("cut short", result.stderr)


class GeometryTest(ToolTest):
    """Where --aspect, --fit and --scale put a picture in the frame."""

    def frame(self, source, *options):
        out = self.path("frame.ybr")
        self.check(run("still", source, "-o", out, *options), 0)
        return read(out)

    def white(self, name, width, height):
        return write_png(self.path(name), width, height, 3, b"\xff" * (width * height * 3))

    def test_square_has_bars_where_the_pixel_aspect_puts_them(self):
        square = self.white("square.png", 300, 300)
        white_luma = luma(self.frame(self.white("full.png", 720, 576)), 0, 0)
        for video_format, aspect, width in [("pal", "4:3", 540), ("ntsc", "4:3", 540), ("pal", "16:9", 405),
                                            ("ntsc", "16:9", 405)]:
            with self.subTest(format=video_format, aspect=aspect):
                frame = self.frame(square, "--format", video_format, "--aspect", aspect)
                height = 576 if video_format == "pal" else 480
                left = (720 - width) // 2
                for y in (0, height // 2, height - 1):
                    row = [luma(frame, x, y) for x in range(720)]
                    self.assertEqual(row, [16] * left + [white_luma] * width + [16] * (720 - left - width))

    def test_banner_has_bars_above_and_below(self):
        banner = self.white("banner.png", 1600, 400)
        white_luma = luma(self.frame(self.white("full.png", 720, 576)), 0, 0)
        # Shown 768 x 192 square pixels wide at PAL 4:3, so 192 lines in the middle.
        frame = self.frame(banner, "--background", "black")
        column = [luma(frame, 360, y) for y in range(576)]
        self.assertEqual(column, [16] * 192 + [white_luma] * 192 + [16] * 192)
        self.assertEqual({luma(frame, x, 300) for x in range(720)}, {white_luma})

    def test_cover_fills_the_frame_with_the_centre(self):
        # Thirds of 1600 x 400: blue, white, red. Cover at PAL 4:3 scales to
        # 2160 x 576 and shows the middle 720 columns, the white third.
        pixels = b"".join(bytes((0, 0, 255) if x < 533 else (255, 255, 255) if x < 1067 else (255, 0, 0))
                          for x in range(1600)) * 400
        thirds = write_png(self.path("thirds.png"), 1600, 400, 3, pixels)
        white_luma = luma(self.frame(self.white("full.png", 720, 576)), 0, 0)
        frame = self.frame(thirds, "--fit", "cover")
        for y in (0, 288, 575):
            self.assertEqual({luma(frame, x, y) for x in range(8, 712)}, {white_luma})
        stretched = self.frame(thirds, "--fit", "stretch")
        self.assertLess(luma(stretched, 10, 288), white_luma - 100)

    @unittest.skipIf("ASAN_OPTIONS" in os.environ,
                     "an interpreter cannot load the instrumented library without preloading its runtime")
    def test_stretch_nearest_is_the_library_on_the_targa(self):
        big = self.path("big.png")
        convert(fixture("gradient.png"), "-resize", "1000x800!", big)
        big_targa = self.path("big.tga")
        convert(big, "-orient", "TopLeft", big_targa)
        for picture, targa_file in [(fixture("gradient.png"), fixture("gradient.tga")),
                                    (fixture("gradient.jpg"), fixture("gradient_jpg.tga")), (big, big_targa)]:
            for video_format, selector in [("pal", 1), ("ntsc", 2)]:
                with self.subTest(picture=os.path.basename(picture), format=video_format):
                    frame = self.frame(picture, "--fit", "stretch", "--scale", "nearest", "--format", video_format)
                    self.assertEqual(frame, self.library_still(targa_file, selector))

    @unittest.skipIf("ASAN_OPTIONS" in os.environ,
                     "an interpreter cannot load the instrumented library without preloading its runtime")
    def test_frame_sized_picture_is_not_resampled(self):
        card = self.library_still(sample("testcard_pal.tga"), 1)
        for options in ([], ["--fit", "cover"], ["--aspect", "16:9"], ["--scale", "nearest"]):
            with self.subTest(options=options):
                self.assertEqual(self.frame(sample("testcard_pal.png"), *options), card)
        ntsc = self.path("card_ntsc.png")
        convert(sample("testcard_ntsc.tga"), "-auto-orient", ntsc)
        self.assertEqual(self.frame(ntsc, "--format", "ntsc"), self.library_still(sample("testcard_ntsc.tga"), 2))

    def test_lanczos_does_not_alias_fine_lines(self):
        # 1440 x 1152 of alternating white and black columns: dropping every
        # other column leaves white, resampling a mid grey.
        row = b"".join(b"\xff\xff\xff" if x % 2 == 0 else b"\x00\x00\x00" for x in range(1440))
        lines = write_png(self.path("lines.png"), 1440, 1152, 3, row * 1152)
        white_luma = luma(self.frame(self.white("full.png", 720, 576)), 0, 0)
        nearest = self.frame(lines, "--fit", "stretch", "--scale", "nearest")
        self.assertEqual({luma(nearest, x, 288) for x in range(720)}, {white_luma})
        resampled = self.frame(lines, "--fit", "stretch")
        middle = (16 + white_luma) / 2
        self.assertTrue(all(abs(luma(resampled, x, 288) - middle) < 25 for x in range(4, 716)))


class OutputSafetyTest(ToolTest):
    """No run destroys a file: an output that is an input or another output is
    refused before anything is written, and a file is replaced whole."""

    def test_outputs_onto_inputs_or_each_other_are_refused(self):
        card = self.write("card.png", read(sample("testcard_pal.png")))
        bmp = self.write("menu.bmp", read(sample("menu.bmp")))
        frame = self.write("frame.ybr", b"\x10" * PAL_SIZE)
        overlay = self.path("menu.osd")
        self.check(run("osd", bmp, "-o", overlay), 0)
        os.link(card, self.path("card_link.png"))
        os.symlink(card, self.path("card_symlink.png"))
        before = {name: read(self.path(name)) for name in os.listdir(self.dir)}
        cases = [
            (["still", card, "-o", card], "-o %s is the input %s" % (card, card)),
            (["still", card, "-o", self.path("card_link.png")], "is the input " + card),
            (["still", card, "-o", self.path("card_symlink.png")], "is the input " + card),
            (["still", card, "-o", self.path("new.ybr"), "--preview", self.path("new.ybr")], "are one file"),
            (["still", card, "-o", self.path("x.ybr"), "--preview", card], "--preview %s is the input" % card),
            (["still", card, "-o", os.path.join(self.dir, ".", "card.png")], "is the input"),
            (["osd", bmp, "-o", bmp], "is the input"),
            (["osd", bmp, "-o", self.path("m.osd"), "--preview", self.path("m.osd")], "are one file"),
            (["preview", frame, "-o", frame], "is the input"),
            (["preview", frame, "--osd", overlay, "-o", overlay], "-o %s is the input %s" % (overlay, overlay)),
            (["still", card, "-o", "-", "--preview", "-"], "both name standard output"),
        ]
        for arguments, text in cases:
            with self.subTest(arguments=arguments[1:]):
                self.check(run(*arguments), 2, text, "nothing was written")
                self.assertEqual({name: read(self.path(name)) for name in os.listdir(self.dir)}, before)

    def test_batch_output_onto_an_input_is_refused(self):
        # card.tga and card.ybr converted into their own folder: card.tga's
        # frame would land on the input card.ybr.
        card = self.write("card.tga", read(sample("testcard_pal.tga")))
        frame = self.write("card.ybr", b"\x10" * PAL_SIZE)
        self.check(run("still", card, "-O", self.dir), 0)
        self.assertNotEqual(read(frame), b"\x10" * PAL_SIZE)  # an output only, so replaced
        kept = read(frame)
        self.check(run("still", card, frame, "-O", self.dir), 2)
        self.assertEqual(read(frame), kept)

    def test_keep_extension_names_outputs_after_the_whole_input_name(self):
        png = self.write("a.png", read(sample("testcard_pal.png")))
        tga = self.write("a.tga", read(sample("testcard_pal.tga")))
        out = self.path("frames")
        self.check(run("still", png, tga, "-O", out), 2, "would both be written to", "--keep-extension")
        self.assertFalse(os.path.exists(out))
        self.check(run("still", png, tga, "-O", out, "--keep-extension"), 0)
        self.assertEqual(sorted(os.listdir(out)), ["a.png.ybr", "a.tga.ybr"])
        self.assertEqual(read(os.path.join(out, "a.tga.ybr")), self.convert_single(tga))
        self.check(run("still", png, "-o", self.path("x.ybr"), "--keep-extension"), 2, "--keep-extension")

    def convert_single(self, source):
        out = self.path("single.ybr")
        self.check(run("still", source, "-o", out), 0)
        return read(out)

    def test_a_file_is_replaced_whole_and_keeps_its_permissions(self):
        elsewhere = tempfile.mkdtemp(dir=self.dir)
        frame = os.path.join(elsewhere, "card.ybr")
        self.check(run("still", sample("testcard_pal.png"), "-o", frame), 0)
        out = self.write("out.ybr", b"old content")
        os.chmod(out, 0o640)
        os.link(out, self.path("old_link.ybr"))
        for arguments in (["still", sample("testcard_pal.png"), "-o", out],
                          ["osd", sample("menu.bmp"), "-o", out],
                          ["preview", frame, "-o", out]):
            with self.subTest(command=arguments[0]):
                self.check(run(*arguments), 0)
                self.assertEqual(os.stat(out).st_mode & 0o777, 0o640)
                # The old content lives on under the other name: the output
                # took the file's place rather than being written into it.
                self.assertEqual(read(self.path("old_link.ybr")), b"old content")
        self.assertEqual(sorted(os.listdir(self.dir)), sorted([os.path.basename(elsewhere), "old_link.ybr", "out.ybr"]))

    @unittest.skipUnless(os.path.exists("/dev/full"), "no /dev/full here")
    def test_a_device_is_written_in_place(self):
        for command in (["still", sample("testcard_pal.png")], ["osd", sample("menu.bmp")]):
            with self.subTest(command=command[0]):
                self.check(run(*command, "-o", "/dev/null"), 0)
                self.check(run(*command, "-o", "/dev/full"), 1, "cannot write /dev/full: No space left on device")
        self.check(run("still", sample("testcard_pal.png"), "-o", self.path("card.ybr"), "--preview", "/dev/null"), 0)
        self.assertEqual(os.listdir(self.dir), ["card.ybr"])

    def test_batch_outputs_never_follow_or_open_what_is_planted(self):
        important = self.write("important.conf", b"important")

        def plant(kind, path):
            if kind == "link":
                os.symlink(important, path)
            elif kind == "dangling link":
                os.symlink(self.path("nowhere.conf"), path)
            elif kind == "named pipe":
                os.mkfifo(path)
            else:
                os.mknod(path, 0o600 | stat.S_IFCHR, os.makedev(1, 3))  # /dev/null's numbers

        kinds = [("link", "a symbolic link"), ("dangling link", "a symbolic link"),
                 ("named pipe", "a named pipe"), ("device", "a device")]
        for mode in ("-O", "--beside-input"):
            for kind, text in kinds:
                with self.subTest(mode=mode, kind=kind):
                    work = tempfile.mkdtemp(dir=self.dir)
                    inputs = [os.path.join(work, name) for name in ("a.png", "b.png")]
                    for picture in inputs:
                        shutil.copy(fixture("gradient.png"), picture)
                    out = os.path.join(work, "out")
                    os.mkdir(out)
                    folder = out if mode == "-O" else work
                    planted = os.path.join(folder, "a.ybr")
                    try:
                        plant(kind, planted)
                    except PermissionError:
                        self.skipTest("making a device needs privileges this run lacks")
                    before = os.lstat(planted)
                    result = run("still", *inputs, *([mode, out] if mode == "-O" else [mode]))
                    self.check(result, 1, "cannot write %s: it is %s" % (planted, text), "nothing was written")
                    after = os.lstat(planted)
                    self.assertEqual((after.st_mode, after.st_ino), (before.st_mode, before.st_ino))
                    self.assertEqual(read(important), b"important")
                    self.assertFalse(os.path.exists(self.path("nowhere.conf")))
                    self.assertEqual(len(read(os.path.join(folder, "b.ybr"))), PAL_SIZE)
        # A link the user names with -o is followed, as before.
        link = self.path("named.ybr")
        os.symlink(important, link)
        self.check(run("still", fixture("gradient.png"), "-o", link), 0)
        self.assertTrue(os.path.islink(link))
        self.assertEqual(len(read(important)), PAL_SIZE)

    def test_a_failed_conversion_leaves_the_existing_output(self):
        out = self.write("out.ybr", b"old content")
        bad = self.write("bad.tga", targa(32, 32, 24)[:100])
        self.check(run("still", bad, "-o", out), 1)
        self.assertEqual(read(out), b"old content")
        self.assertEqual(sorted(os.listdir(self.dir)), ["bad.tga", "out.ybr"])


class StreamsTest(ToolTest):
    """- reads standard input and -o - writes standard output, with nothing
    else on it."""

    def pipe(self, arguments, data):
        return subprocess.run([ARGS.tool, *arguments], input=data, capture_output=True, timeout=120)

    def test_still_osd_and_preview_in_a_pipe(self):
        card = read(sample("testcard_pal.png"))
        self.check(run("still", sample("testcard_pal.png"), "-o", self.path("card.ybr")), 0)
        self.check(run("osd", sample("menu.bmp"), "-o", self.path("menu.osd")), 0)
        self.check(run("preview", self.path("card.ybr"), "-o", self.path("card_preview.png")), 0)
        cases = [
            (["still", "-", "-o", "-"], card, read(self.path("card.ybr"))),
            (["still", "-", "-o", "-", "--format", "NTSC"], read(sample("testcard_ntsc.tga")), None),
            (["osd", "-", "-o", "-"], read(sample("menu.bmp")), read(self.path("menu.osd"))),
            (["preview", "-", "-o", "-"], read(self.path("card.ybr")), read(self.path("card_preview.png"))),
        ]
        for arguments, data, expected in cases:
            with self.subTest(arguments=arguments):
                result = self.pipe(arguments, data)
                self.assertEqual(result.returncode, 0, result.stderr)
                if expected is None:
                    self.assertEqual(len(result.stdout), NTSC_SIZE)
                else:
                    self.assertEqual(result.stdout, expected)
        result = self.pipe(["still", "-", "-o", self.path("from_stdin.ybr")], card)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(read(self.path("from_stdin.ybr")), read(self.path("card.ybr")))

    def test_targa_from_standard_input_equals_the_file(self):
        # A Targa has no signature, so one read from standard input reaches
        # ImageMagick through a scratch file; one the library takes as it is
        # goes there straight.
        run_length = self.path("gradient_rle.tga")
        convert(fixture("gradient.tga"), "-compress", "RLE", run_length)
        for source in (fixture("gradient.tga"), run_length, sample("testcard_pal.tga")):
            for options in ([], ["--fit", "stretch", "--scale", "nearest"]):
                with self.subTest(source=os.path.basename(source), options=options):
                    from_file = self.path("from_file.ybr")
                    self.check(run("still", source, "-o", from_file, *options), 0)
                    result = self.pipe(["still", "-", "-o", "-", *options], read(source))
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stdout, read(from_file))

    def test_standard_input_errors(self):
        result = self.pipe(["still", "-", "-o", "-"], b"not a picture")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        result = self.pipe(["still", "-", "-", "-O", self.dir], b"")
        self.assertEqual(result.returncode, 2)
        result = self.pipe(["still", "-", sample("menu.png"), "-O", self.dir], b"")
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"standard input", result.stderr)


def can_mount_read_only():
    if shutil.which("unshare") is None:
        return False
    probe = subprocess.run(["unshare", "-m", "sh", "-c", 'mount -t tmpfs -o ro none "$(mktemp -d)"'],
                           capture_output=True, timeout=30)
    return probe.returncode == 0


class MessagesTest(ToolTest):
    """What went wrong, in words: file errors with the file and the system's
    reason, the OSD's geometry with the way out, the kinds of file the library
    takes, and plain usage texts."""

    def test_file_errors_name_the_file_and_the_reason(self):
        card = sample("testcard_pal.png")
        folder = self.path("folder")
        os.mkdir(folder)
        frame = self.path("card.ybr")
        self.check(run("still", card, "-o", frame), 0)
        missing = self.path("missing.png")
        nowhere = os.path.join(self.dir, "no_such_folder", "x")
        cases = [
            (["still", missing, "-o", self.path("x.ybr")], "cannot read %s: No such file or directory" % missing),
            (["osd", missing, "-o", self.path("x.osd")], "cannot read %s: No such file or directory" % missing),
            (["preview", missing, "-o", self.path("x.png")], "cannot read %s: No such file or directory" % missing),
            (["info", missing], "cannot read %s: No such file or directory" % missing),
            (["still", folder, "-o", self.path("x.ybr")], "no pictures found in %s" % folder),
            (["info", folder], "no pictures or converted files found in %s" % folder),
            (["still", card, "-o", folder], "-o %s is a folder; give a file name" % folder),
            (["still", card, "-o", folder + "/"], "-o %s/ names a folder; give a file name" % folder),
            (["still", card, "-O", card], "cannot make the folder %s: it is a file (give a folder)" % card),
        ]
        # A missing folder is found before anything is converted or written.
        missing_folder = "the folder %s does not exist (create it first)" % os.path.dirname(nowhere)
        cases += [
            (["still", card, "-o", nowhere + ".ybr"], "cannot write %s.ybr: %s" % (nowhere, missing_folder)),
            (["osd", sample("menu.bmp"), "-o", nowhere + ".osd"], "cannot write %s.osd: %s" % (nowhere, missing_folder)),
            (["preview", frame, "-o", nowhere + ".png"], "cannot write %s.png: %s" % (nowhere, missing_folder)),
            (["still", card, "-o", self.path("x.ybr"), "--preview", nowhere + ".png"],
             "cannot write %s.png: %s" % (nowhere, missing_folder)),
        ]
        for arguments, text in cases:
            with self.subTest(arguments=arguments):
                self.check(run(*arguments), 1, text)
        self.assertFalse(os.path.exists(self.path("x.ybr")))

    def test_permission_denied_for_reading_and_writing(self):
        os.chmod(self.dir, 0o755)
        secret = self.write("secret.png", read(sample("testcard_pal.png")))
        os.chmod(secret, 0o600)
        locked = self.path("locked")
        os.mkdir(locked, 0o755)
        if os.geteuid() == 0:
            # Root reads and writes anything; another user does not.
            as_other = {"user": 65534}
            try:
                runs = subprocess.run([ARGS.tool, "--version"], capture_output=True, timeout=60, **as_other)
            except OSError:
                runs = None
            if runs is None or runs.returncode != 0:
                self.skipTest("the tool cannot run as another user from where it was built")
        else:
            os.chmod(secret, 0)
            os.chmod(locked, 0o555)
            as_other = {}
        try:
            for arguments, text in [
                    (["still", secret, "-o", "-"], "cannot read %s: Permission denied" % secret),
                    (["still", sample("testcard_pal.png"), "-o", os.path.join(locked, "x.ybr")],
                     "cannot write %s: Permission denied" % os.path.join(locked, "x.ybr"))]:
                with self.subTest(arguments=arguments):
                    result = subprocess.run([ARGS.tool, *arguments], capture_output=True, text=True, timeout=120,
                                            **as_other)
                    self.check(result, 1, text)
            self.assertEqual(os.listdir(locked), [])
            # A folder inside a tree that cannot be read is skipped, the rest described.
            tree = self.path("tree")
            os.makedirs(os.path.join(tree, "shut"))
            shutil.copy(sample("menu.bmp"), tree)
            os.chmod(os.path.join(tree, "shut"), 0o700 if as_other else 0)
            result = subprocess.run([ARGS.tool, "--verbose", "info", tree], capture_output=True, text=True,
                                    timeout=120, **as_other)
            self.check(result, 0, "Windows bitmap", "1 file found; 1 skipped",
                       "shut: a folder that cannot be read: Permission denied")
        finally:
            if os.path.isdir(self.path("tree/shut")):
                os.chmod(self.path("tree/shut"), 0o755)
            os.chmod(locked, 0o755)

    @unittest.skipUnless(can_mount_read_only(), "no private mount of a read-only file system here")
    def test_read_only_file_system(self):
        mount = self.path("read_only")
        os.mkdir(mount)
        script = 'mount -t tmpfs -o ro none "$1" && shift && exec "$@"'
        result = subprocess.run(["unshare", "-m", "sh", "-c", script, "sh", mount, ARGS.tool, "still",
                                 sample("testcard_pal.png"), "-o", os.path.join(mount, "x.ybr")],
                                capture_output=True, text=True, timeout=120)
        self.check(result, 1, "cannot write %s: Read-only file system" % os.path.join(mount, "x.ybr"))

    def test_osd_geometry_gives_the_size_and_the_way_out(self):
        odd = self.write("odd.bmp", make_picture("edit", "bmp", "--set", "width=712", "--set", "height=575",
                                                 pixels=read(sample("menu.bmp"))))
        self.check(run("osd", odd, "-o", self.path("x.osd")), 1,
                   "nuvutils osd: %s is 712 x 575; an OSD needs a width that is a multiple of 16 and an even "
                   "height (try --pad)" % odd)
        self.assertFalse(os.path.exists(self.path("x.osd")))

    def test_unusual_files_are_decoded_instead_of_refused(self):
        # A bitmap with a 108-byte header and an 8-bit Targa are not what the
        # library takes as it is: they are decoded and handed over plainly.
        larger = make_picture("edit", "bmp", "--header-size", 108, pixels=read(sample("menu.bmp")))
        self.check(run("osd", self.write("v4.bmp", larger), "-o", self.path("x.osd")), 0)
        self.assertEqual(read(self.path("x.osd")), self.library_osd(sample("menu.bmp")))
        self.check(run("still", self.write("deep.tga", targa(16, 16, 8)), "-o", self.path("x.ybr")), 0)
        self.check(run("still", self.write("rle.tga", targa(16, 16, 24, image_type=10)), "-o", self.path("x.ybr")), 0)
        # An 8-bit bitmap whose pixels are missing fails in plain words, and
        # only --verbose adds the decoder's own.
        deep = self.write("deep.bmp", make_picture("edit", "bmp", "--set", "bits=8", pixels=read(sample("menu.bmp"))))
        result = run("osd", deep, "-o", self.path("x.osd"))
        self.check(result, 1, "deep.bmp: the Windows bitmap cannot be decoded; it is damaged or cut short")
        self.assertNotIn("insufficient image data", result.stderr)
        self.check(run("--verbose", "osd", deep, "-o", self.path("x.osd")), 1, "(decoder: ", "insufficient image data")

    def test_sixteen_bit_anti_flicker_refusal_is_one_line(self):
        # Of the frame's size, so that it reaches the library as it is.
        source = self.write("s16.tga", targa(720, 576, 16))
        result = run("still", source, "-o", self.path("x.ybr"), "--anti-flicker")
        self.check(result, 1)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.stderr.splitlines(), [
            "nuvutils still: %s: status -1: the anti-flicker filter refuses 16-bit pictures: Anti Flickering "
            "Filter, support only three byte per pixel(24 bit color)" % source])

    def test_option_values_in_any_case(self):
        for spelling in ("NTSC", "Ntsc", "ntsc"):
            with self.subTest(spelling=spelling):
                out = self.path(spelling + ".ybr")
                self.check(run("still", sample("testcard_pal.png"), "-o", out, "--format", spelling), 0)
                self.assertEqual(os.path.getsize(out), NTSC_SIZE)
        lower = self.path("lower.ybr")
        self.check(run("still", fixture("gradient.png"), "-o", lower, "--fit", "cover", "--scale", "nearest",
                       "--background", "white"), 0)
        upper = self.path("upper.ybr")
        self.check(run("still", fixture("gradient.png"), "-o", upper, "--fit", "Cover", "--scale", "NEAREST",
                       "--background", "WHITE"), 0)
        self.assertEqual(read(lower), read(upper))

    def test_usage_texts_read_plainly(self):
        cases = [
            (["info"], "nuvutils info: no file to look at"),
            (["still", "-o", self.path("x.ybr")], "nuvutils still: no picture to convert"),
            (["osd", sample("menu.bmp")], "nuvutils osd: give either -o OUT (one input), -O DIR or --beside-input"),
            ([], "nuvutils: give a subcommand: still, osd, preview or info"),
        ]
        for arguments, text in cases:
            with self.subTest(arguments=arguments):
                result = run(*arguments)
                self.check(result, 2, text, "--help")
                for odd in ("is required", "At Most", "At least", "Run with"):
                    self.assertNotIn(odd, result.stderr)


class InfoTest(ToolTest):
    def test_describes_each_kind(self):
        frame = self.path("card.ybr")
        osd = self.path("menu.osd")
        run("still", sample("testcard_pal.tga"), "-o", frame)
        run("osd", sample("menu.bmp"), "-o", osd)
        cases = [
            (sample("testcard_pal.tga"), ["Targa image, true-colour", "720 x 576", "24 bits", "bottom row first",
                                          "still:       status 0"]),
            (sample("menu.bmp"), ["Windows bitmap", "4 bits per pixel", "16 in the colour table",
                                  "osd:         status 0", "103764 bytes"]),
            (sample("menu.png"), ["PNG picture, palette", "level 4", "osd:         status 0"]),
            (fixture("gradient.jpg"), ["JPEG picture", "200 x 150", "resized from 200 x 150", "multiple of 16"]),
            (frame, ["still frame, PAL"]),
            (osd, ["OSD buffer", "720 x 576", "blend levels 0,0,0"]),
        ]
        for path, fragments in cases:
            with self.subTest(path=os.path.basename(path)):
                self.check(run("info", path), 0, *fragments)

    def test_reports_the_status_the_conversion_would_give(self):
        deep = self.write("deep.tga", targa(16, 16, 8))
        result = run("info", deep, sample("testcard_ntsc.tga"), sample("testcard_pal.tga"))
        self.check(result, 0, "decoded and handed over as a 24-bit Targa image", "not as it is: 8 bits per pixel",
                   "resized from 720 x 480", "the Targa image taken by the library as it is")
        self.assertEqual(read(deep), targa(16, 16, 8))


def bitmap(width, height, bits, palette, info_size=40):
    """A bitmap of colour 1 throughout with an info header of info_size bytes
    (40, 108 or 124; the larger ones carry the colour masks) and its colour
    table of palette after it."""
    return make_picture("bmp", "--width", width, "--height", height, "--bits", bits, "--palette", hex_colours(palette),
                        "--colors-used", len(palette), "--header-size", info_size, pixels=bytes([1]) * (width * height))


class InfoTruthTest(ToolTest):
    """info says what the converter will read, and every obstacle at once."""

    def info(self, name, data):
        result = run("info", self.write(name, data))
        self.check(result, 0)
        return result.stdout

    def test_targa_row_and_column_order_from_the_descriptor_bits(self):
        cases = [(0x00, "bottom row first, left column first"), (0x08, "bottom row first, left column first"),
                 (0x20, "top row first, left column first"), (0x28, "top row first, left column first"),
                 (0x10, "bottom row first, right column first"), (0x38, "top row first, right column first")]
        for descriptor, order in cases:
            with self.subTest(descriptor=hex(descriptor)):
                text = self.info("order.tga", targa(16, 4, 32, descriptor=descriptor))
                self.assertIn("orientation: %s (descriptor 0x%02X)" % (order, descriptor), text)
                self.assertNotIn("but read", text)

    def test_targa_of_a_still_frames_length_is_a_targa(self):
        # 18 + 62 + 500 x 622 x 2 = 622080 bytes, the length of a PAL frame.
        data = targa(500, 622, 16, bytes(500 * 622 * 2), image_id="i" * 62)
        self.assertEqual(len(data), PAL_SIZE)
        text = self.info("odd.tga", data)
        self.assertIn("Targa image, true-colour", text)
        self.assertIn("500 x 622", text)
        self.assertNotIn("still frame", text)
        self.check(run("preview", self.path("odd.tga"), "-o", self.path("odd.png")), 1,
                   "a Targa image, not a still frame")
        self.assertFalse(os.path.exists(self.path("odd.png")))
        # A frame of that length is still a frame.
        self.check(run("still", sample("testcard_pal.png"), "-o", self.path("card.ybr")), 0)
        self.assertIn("still frame, PAL", self.info("card2.ybr", read(self.path("card.ybr"))))

    def test_palette_of_a_bitmap_with_a_larger_header(self):
        colours = [(255, 0, 0), (0, 0, 255)]
        for info_size in (40, 108, 124):
            with self.subTest(info_size=info_size):
                text = self.info("v%d.bmp" % info_size, bitmap(16, 2, 4, colours, info_size))
                self.assertIn("0 #FF0000", text)
                self.assertIn("1 #0000FF", text)

    def test_a_large_picture_is_described_from_its_header(self):
        # 8000 x 8001, 1-bit grey: small on disk, 64 megapixels decoded.
        width, height = 8000, 8001
        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        rows = (b"\0" + b"\xAA" * (width // 8)) * height
        png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 1, 0, 0, 0, 0)) +
               chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
        for name, source in [("large.png", None), ("-", png)]:
            with self.subTest(name=name):
                if source is None:
                    result = run("info", self.write(name, png))
                else:
                    result = subprocess.run([ARGS.tool, "info", "-"], input=source, capture_output=True,
                                            timeout=120)
                    result = subprocess.CompletedProcess(result.args, result.returncode,
                                                         result.stdout.decode(), result.stderr.decode())
                self.check(result, 0, "%d bytes" % len(png), "PNG picture", "8000 x 8001",
                           "colours:     not counted", "still:       would convert to a 720 x 576 frame",
                           "from the header alone, not decoded (--decode checks the pixels too)",
                           "resized from 8000 x 8001 to 540 x 576", "fitted inside the frame to 540 x 576",
                           "a width of 540, not a multiple of 16")

    def test_every_picture_the_tool_reads_is_described(self):
        # 32 x 16 in four colours, one of them transparent: a still frame and an OSD both.
        colours = [(255, 0, 0, 255), (0, 0, 255, 255), (0, 255, 0, 255), (0, 0, 0, 0)]
        pixels = b"".join(bytes(colours[(x // 8 + y // 8) % 4]) for y in range(16) for x in range(32))
        source = self.path("four.png")
        write_png(source, 32, 16, 4, pixels)
        verdicts = ["size:        32 x 16", "alpha:       yes", "ICC profile: none", "colours:     4",
                    "still:       status 0", "osd:         status 0"]
        for name, arguments, kind in [("four.webp", ["-define", "webp:lossless=true"], "WebP picture"),
                                      ("four.tiff", [], "TIFF picture"), ("four.gif", [], "GIF picture")]:
            with self.subTest(name=name):
                picture = self.path(name)
                convert(source, *arguments, picture)
                result = run("info", picture)
                self.check(result, 0, "kind:        " + kind, "8 bits per sample, 4 channels", *verdicts)
                self.assertNotIn("unknown", result.stdout)

    def test_orientation_and_profile_from_the_header(self):
        turned = self.write("turned.jpg", with_orientation(read(fixture("gradient.jpg")), 6))
        self.check(run("info", turned), 0, "size:        200 x 150",
                   "orientation: top row first as stored; EXIF orientation 6, shown upright as 150 x 200",
                   "resized from 150 x 200")
        tagged = self.path("p3.png")
        vips("icc_transform", fixture("gradient.png"), tagged, "p3", "--input-profile", "srgb")
        self.check(run("info", tagged), 0, 'ICC profile: "', "bytes, converted to sRGB")
        # Above 4 megapixels only the header is read, whatever the format.
        large = self.path("large.webp")
        vips("black", large, "2100", "2001")
        self.check(run("info", large), 0, "WebP picture", "2100 x 2001", "colours:     not counted",
                   "still:       would convert", "from the header alone", "fitted inside the frame to 567 x 576")

    def test_every_obstacle_is_listed(self):
        text = self.info("deep.bmp", bitmap(24, 3, 8, [(0, 0, 0)] * 4))
        for obstacle in ("as it is:    no: 8 bits per pixel, not 1 or 4", "a width of 24, not a multiple of 16",
                         "an odd height of 3"):
            self.assertIn(obstacle, text)
        text = self.info("gradient.png", read(fixture("gradient.png")))
        self.assertIn("colours; an OSD has at most 16 (add --quantize to reduce them)", text)
        self.assertIn("a width of 200, not a multiple of 16 (try --pad)", text)
        self.assertNotIn("odd height", text)
        # A run-length Targa is the decoder's, which finds no pixels here.
        text = self.info("grey_rle.tga", targa(16, 16, 8, b"", image_type=11))
        self.assertIn("still:       not converted: the Targa image cannot be decoded (a run-length grey-scale "
                      "image, not uncompressed true colour, 8 bits per pixel", text)


# 16 distinct colours, and a 32 x 16 picture whose colours first appear in
# palette order (left to right, top row first), so that a palette in order of
# first appearance is this one.
PALETTE16 = [(16 * i, 255 - 16 * i, (40 * i + 8) % 256) for i in range(16)]
INDICES = [[(x // 4 + y) % 16 for x in range(32)] for y in range(16)]


def bmp_file(indices, palette, bits=4, info_size=40, top_down=False, rle4=False, colors_used=0):
    """A bitmap of the indices with an info header of info_size bytes (12, the
    oldest, has 16-bit sizes and 3-byte colours), rows bottom first unless
    top_down, run-length coded (4 bits) with rle4."""
    options = ["--top-down"] if top_down else []
    options += ["--run-lengths"] if rle4 else []
    return make_picture("bmp", "--width", len(indices[0]), "--height", len(indices), "--bits", bits,
                        "--palette", hex_colours(palette), "--header-size", info_size, "--colors-used", colors_used,
                        *options, pixels=bytes(i for row in indices for i in row))


def tga_file(indices, palette, depth=24, descriptor=0x20, image_type=2, id_length=0, map_entries=0):
    """A Targa image of the palette's colours at the indices, its rows and
    columns in the order the descriptor gives; image type 10 run-length
    coded, 1 colour-mapped; an image id and a colour map of map_entries
    (which a true-colour image skips) before the pixels."""
    options = ["--id", "x" * id_length] if id_length else []
    options += ["--map-entries", map_entries] if map_entries else []
    if image_type == 1:
        depth = 8
        pixels = bytes(i for row in indices for i in row)
    else:
        alpha = b"\xff" if depth == 32 else b""
        pixels = b"".join(bytes(palette[i]) + alpha for row in indices for i in row)
    return make_picture("tga", "--width", len(indices[0]), "--height", len(indices), "--depth", depth,
                        "--type", image_type, "--descriptor", descriptor, "--palette", hex_colours(palette), *options,
                        pixels=pixels)


class MakePictureTest(ToolTest):
    """The files that make_picture writes for the other tests show the
    pictures they were made of, as ImageMagick reads them: an independent
    reader, so that a fault in their layout cannot hide behind a tool that
    shares it."""

    def test_every_variant_shows_its_picture(self):
        # The 32 x 16 picture and one of 7 x 3 (rows padded, a run-length
        # pair cut at the end of a row). Not here: a colour map beside true
        # colour and the 64-byte header, which ImageMagick reads otherwise.
        odd = [[(x * 3 + y) % 16 for x in range(7)] for y in range(3)]
        for indices in (INDICES, odd):
            width, height = len(indices[0]), len(indices)
            flat = bytes(i for row in indices for i in row)
            shown = b"".join(bytes(PALETTE16[i]) for i in flat)
            two = [[i % 2 for i in row] for row in indices]
            cases = [(name, bmp_file(indices, PALETTE16, **options), shown) for name, options in [
                ("40.bmp", {}), ("12.bmp", {"info_size": 12}), ("108.bmp", {"info_size": 108}),
                ("124.bmp", {"info_size": 124}), ("top_down.bmp", {"top_down": True}), ("rle4.bmp", {"rle4": True}),
                ("8bit.bmp", {"bits": 8, "colors_used": 16})]]
            cases += [("1bit.bmp", bmp_file(two, PALETTE16[:2], bits=1),
                       b"".join(bytes(PALETTE16[i % 2]) for i in flat)),
                      ("rle8.bmp", make_picture("bmp", "--width", width, "--height", height, "--bits", 8,
                                                "--colors-used", 16, "--run-lengths", "--palette",
                                                hex_colours(PALETTE16), pixels=flat), shown),
                      ("grown.bmp", make_picture("edit", "bmp", "--header-size", 124,
                                                 pixels=bmp_file(indices, PALETTE16)), shown)]
            for descriptor in (0x20, 0x00, 0x30, 0x10):
                cases += [("order%02x.tga" % descriptor, tga_file(indices, PALETTE16, descriptor=descriptor), shown),
                          ("rle%02x.tga" % descriptor,
                           tga_file(indices, PALETTE16, descriptor=descriptor, image_type=10), shown)]
            cases += [("alpha_bits.tga", tga_file(indices, PALETTE16, depth=32, descriptor=0x28), shown),
                      ("id.tga", tga_file(indices, PALETTE16, id_length=5), shown),
                      ("mapped.tga", tga_file(indices, PALETTE16, image_type=1), shown),
                      ("mapped_rle.tga", make_picture("tga", "--width", width, "--height", height, "--depth", 8,
                                                      "--type", 9, "--palette", hex_colours(PALETTE16),
                                                      pixels=flat), shown)]
            for name, data, pixels in cases:
                with self.subTest(size=(width, height), name=name):
                    read_back = subprocess.run(["convert", self.write(name, data), "-auto-orient", "-depth", "8",
                                                "rgb:-"], capture_output=True, timeout=120)
                    self.assertEqual(read_back.returncode, 0, read_back.stderr)
                    self.assertEqual(read_back.stdout, pixels)

    def test_the_host_programs_inputs_are_made_again(self):
        # The committed inputs of the Windows host test, 16-bit Targa and an
        # image id of any bytes among them, come out of their script as they are.
        inputs = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "fixtures", "host")
        made = self.path("host")
        os.mkdir(made)
        subprocess.run([sys.executable, os.path.join(inputs, "make_inputs.py"), ARGS.make_picture, made], check=True,
                       timeout=120)
        names = sorted(os.listdir(made))
        self.assertEqual(len(names), 7)
        for name in names:
            with self.subTest(name=name):
                self.assertEqual(read(os.path.join(made, name)), read(os.path.join(inputs, name)))


class FormatsTest(ToolTest):
    """Every header variant of bitmap and Targa, through info, still and osd,
    gives what the library gives for the plain form of the same picture."""

    def plain_still(self):
        """The library's frame of the picture as a plain 24-bit Targa,
        resized by its own rule (under the sanitizers, the tool's, which hands
        a plain Targa to the library unchanged)."""
        plain = self.write("plain.tga", tga_file(INDICES, PALETTE16))
        if "ASAN_OPTIONS" in os.environ:
            out = self.path("library.ybr")
            self.check(run("still", plain, "-o", out, "--fit", "stretch", "--scale", "nearest"), 0)
            return read(out)
        return self.library_still(plain, 1)

    def agree(self, name, data, plain_osd, plain_still, as_it_is):
        source = self.write(name, data)
        out = self.path("out.osd")
        self.check(run("osd", source, "-o", out), 0)
        self.assertEqual(read(out), plain_osd)
        frame = self.path("out.ybr")
        self.check(run("still", source, "-o", frame, "--fit", "stretch", "--scale", "nearest"), 0)
        self.assertEqual(read(frame), plain_still)
        self.check(run("info", source), 0, "as it is:    " + ("yes" if as_it_is else "no: "),
                   "still:       status 0", "osd:         status 0: converts to an OSD buffer of %d bytes"
                   % len(plain_osd))

    def test_bitmap_header_variants(self):
        plain_osd = self.library_osd(self.write("plain.bmp", bmp_file(INDICES, PALETTE16)))
        two = [[i % 2 for i in row] for row in INDICES]
        plain_one_bit = self.library_osd(self.write("plain1.bmp", bmp_file(two, PALETTE16[:2], bits=1)))
        still = self.plain_still()
        cases = [
            ("40.bmp", bmp_file(INDICES, PALETTE16), plain_osd, True),
            ("12.bmp", bmp_file(INDICES, PALETTE16, info_size=12), plain_osd, False),
            ("64.bmp", bmp_file(INDICES, PALETTE16, info_size=64), plain_osd, False),
            ("108.bmp", bmp_file(INDICES, PALETTE16, info_size=108), plain_osd, False),
            ("124.bmp", bmp_file(INDICES, PALETTE16, info_size=124), plain_osd, False),
            ("top_down.bmp", bmp_file(INDICES, PALETTE16, top_down=True), plain_osd, False),
            ("rle4.bmp", bmp_file(INDICES, PALETTE16, rle4=True), plain_osd, False),
            ("8bit.bmp", bmp_file(INDICES, PALETTE16, bits=8, colors_used=16), plain_osd, False),
        ]
        for name, data, expected, as_it_is in cases:
            with self.subTest(name=name):
                self.agree(name, data, expected, still, as_it_is)
        with self.subTest(name="1-bit, 108-byte header"):
            source = self.write("one.bmp", bmp_file(two, PALETTE16[:2], bits=1, info_size=108))
            self.check(run("osd", source, "-o", self.path("one.osd")), 0)
            self.assertEqual(read(self.path("one.osd")), plain_one_bit)

    def test_targa_header_variants(self):
        plain_osd = self.library_osd(self.write("plain.bmp", bmp_file(INDICES, PALETTE16)))
        still = self.plain_still()
        cases = [
            ("top_left.tga", tga_file(INDICES, PALETTE16), True),
            ("bottom_left.tga", tga_file(INDICES, PALETTE16, descriptor=0x00), True),
            ("top_right.tga", tga_file(INDICES, PALETTE16, descriptor=0x30), True),
            ("bottom_right.tga", tga_file(INDICES, PALETTE16, descriptor=0x10), True),
            ("alpha_bits.tga", tga_file(INDICES, PALETTE16, depth=32, descriptor=0x28), True),
            ("id_and_map.tga", tga_file(INDICES, PALETTE16, id_length=5, map_entries=4), True),
            ("rle.tga", tga_file(INDICES, PALETTE16, image_type=10), False),
            ("mapped.tga", tga_file(INDICES, PALETTE16, image_type=1), False),
        ]
        for name, data, as_it_is in cases:
            with self.subTest(name=name):
                self.agree(name, data, plain_osd, still, as_it_is)

    def test_info_and_still_say_the_same(self):
        plain = tga_file(INDICES, PALETTE16)
        twenty = make_picture("edit", "tga", "--set", "depth=20", pixels=plain)
        for name, data in [("twenty.tga", twenty), ("short.tga", plain[:200])]:
            with self.subTest(name=name):
                source = self.write(name, data)
                still = run("still", source, "-o", self.path("x.ybr"))
                self.assertEqual(still.returncode, 1, still.stderr)
                message = still.stderr.strip().split(name + ": ", 1)[1]
                self.check(run("info", source), 0, "still:       not converted: " + message)
                self.check(run("osd", source, "-o", self.path("x.osd")), 1, message)


class ReadmeTest(ToolTest):
    """The README's examples of the tool run as written."""

    def test_examples_run_as_written(self):
        readme = read(os.path.join(ARGS.samples, "..", "README.md")).decode()
        section = readme.split("## The command-line tool")[1].split("## The C API")[0]
        commands = [line.strip() for line in section.splitlines()
                    if line.startswith("    nuvutils ") and "[" not in line and "..." not in line]
        commands += re.findall(r"\(`(convert [^`]+)`\)", section)
        self.assertGreater(len(commands), 10)
        os.makedirs(self.path("photos"))
        convert(sample("photo.png"), self.path("photo.jpg"))
        convert(sample("photo.png"), self.path("photos/a.jpg"))
        convert(fixture("gradient.png"), self.path("photos/b.jpg"))
        for day in ("day1", "day2"):
            os.makedirs(self.path("holiday/" + day))
            convert(fixture("gradient.png"), self.path("holiday/%s/IMG_1.jpg" % day))
        convert(sample("testcard_pal.png"), self.path("scan.tiff"))
        shutil.copy(fixture("overlay_rgba.png"), self.path("logo.png"))
        vips("copy", fixture("overlay_rgba.png"), self.path("logo.webp[lossless]"))
        shutil.copy(fixture("gradient.png"), self.path("chart.png"))
        for name in ("menu.png", "menu.bmp"):
            shutil.copy(sample(name), self.path(name))
        self.check(run("still", sample("testcard_pal.png"), "-o", self.path("card.ybr")), 0)
        for command in commands:
            with self.subTest(command=command):
                line = command.split("  #")[0].replace("nuvutils ", shlex.quote(ARGS.tool) + " ")
                result = subprocess.run(["bash", "-c", "set -o pipefail; " + line], cwd=self.dir,
                                        capture_output=True, text=True, timeout=120)
                self.assertEqual(result.returncode, 0, command + "\n" + result.stderr)
        self.assertIsNotNone(osd_size(read(self.path("photo.osd"))))
        self.assertEqual(sorted(os.listdir(self.path("frames"))), ["a.ybr", "b.ybr"])
        for day in ("day1", "day2"):
            self.assertEqual(os.listdir(self.path("stills/" + day)), ["IMG_1.ybr"])
        self.assertEqual(len(read(self.path("scan.ybr"))), PAL_SIZE)


class BatchOutputsTest(ToolTest):
    """Where -O, --relative-to and --beside-input put a batch's frames, and the
    collisions found before anything is written."""

    def tree(self):
        for folder in ("a", "b"):
            os.makedirs(self.path("in/" + folder))
            shutil.copy(fixture("gradient.jpg"), self.path("in/%s/IMG_1.jpg" % folder))
        shutil.copy(fixture("gradient.png"), self.path("in/a/IMG_1.png"))
        return self.path("in/a/IMG_1.jpg"), self.path("in/b/IMG_1.jpg")

    def single(self, source):
        self.check(run("still", source, "-o", self.path("single.ybr")), 0)
        return read(self.path("single.ybr"))

    def test_one_name_in_two_folders(self):
        first, second = self.tree()
        out = self.path("out")
        result = run("still", first, second, "-O", out)
        self.check(result, 2, "would both be written to", "nothing was written", "--relative-to BASE",
                   "--beside-input")
        self.assertNotIn("--keep-extension", result.stderr)
        self.assertFalse(os.path.exists(out))
        self.check(run("still", first, second, "-O", out, "--relative-to", self.path("in")), 0)
        self.assertEqual(read(os.path.join(out, "a", "IMG_1.ybr")), self.single(first))
        self.assertEqual(read(os.path.join(out, "b", "IMG_1.ybr")), self.single(second))
        self.check(run("still", first, second, "--beside-input"), 0, "beside their inputs")
        self.assertEqual(read(self.path("in/a/IMG_1.ybr")), self.single(first))
        self.assertEqual(read(self.path("in/b/IMG_1.ybr")), self.single(second))

    def test_hints_name_the_option_that_helps(self):
        first, second = self.tree()
        png = self.path("in/a/IMG_1.png")
        cases = [
            (["still", first, png, "--beside-input"], "--keep-extension"),
            (["still", first, png, "-O", self.path("out")], "--keep-extension"),
            (["still", first, first, "-O", self.path("out")], "the same input is given twice"),
            (["still", first, second, "-O", self.path("out"), "--relative-to", self.path("in/a")],
             "does not lie inside --relative-to"),
        ]
        for arguments, hint in cases:
            with self.subTest(arguments=arguments):
                self.check(run(*arguments), 2, hint)
        self.assertFalse(os.path.exists(self.path("out")))
        self.assertFalse(os.path.exists(self.path("in/a/IMG_1.ybr")))
        self.check(run("still", first, png, "--beside-input", "--keep-extension"), 0)
        self.assertEqual(sorted(os.listdir(self.path("in/a"))),
                         ["IMG_1.jpg", "IMG_1.jpg.ybr", "IMG_1.png", "IMG_1.png.ybr"])


class PlainMessagesTest(ToolTest):
    """Each failure names the file and says what is wrong in plain words; the
    help says what the options take."""

    def test_empty_and_other_kinds_of_file(self):
        empty = self.write("empty.png", b"")
        frame = self.write("card.ybr", bytes(PAL_SIZE))
        notes = self.write("notes.txt", b"a shopping list\n")
        cases = [
            (["still", empty, "-o", self.path("x.ybr")], "empty.png: the file is empty"),
            (["osd", empty, "-o", self.path("x.osd")], "empty.png: the file is empty"),
            (["preview", empty, "-o", self.path("x.png")], "empty.png: the file is empty"),
            (["info", empty], "the file is empty"),
            (["still", frame, "-o", self.path("x.ybr")], "card.ybr: a still frame, converted already"),
            (["osd", notes, "-o", self.path("x.osd")], "notes.txt: not in a known format; the tool reads"),
            (["preview", sample("menu.png"), "-o", self.path("x.png")],
             "menu.png: a PNG picture, not a still frame or an OSD buffer (nuvutils still or nuvutils osd"),
            (["osd", sample("photo.png"), "-o", self.path("x.osd")],
             "photo.png: the picture is 1024 x 768 with more than 16 colours; fitted to 720 x 576, it has",
             "colours; an OSD overlay has at most 16 (add --quantize"),
        ]
        for arguments, *texts in cases:
            with self.subTest(arguments=arguments):
                result = run(*arguments)
                self.check(result, 1, *texts)
                self.assertNotIn("Vips", result.stderr + result.stdout)

    def test_names_are_shown_with_control_characters_escaped(self):
        name = "red\x1b[31m\x07.png"
        missing = self.path(name)
        broken = self.write("bad\x1b]0;title\x07.jpg", read(fixture("gradient.jpg"))[:300])
        for arguments in (["still", missing, "-o", self.path("x.ybr")], ["info", missing],
                          ["still", broken, fixture("gradient.png"), "-O", self.path("out")],
                          ["osd", broken, "-o", self.path("x.osd")], ["preview", missing, "-o", self.path("x.png")]):
            with self.subTest(arguments=arguments):
                result = run(*arguments)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertNotIn("\x1b", result.stdout + result.stderr)
                self.assertNotIn("\x07", result.stdout + result.stderr)
                self.assertRegex(result.stderr, r"\\x1B(\[31m|\]0;title)\\x07")

    def test_colours_and_streams_in_the_help(self):
        help_text = run("still", "--help").stdout
        for fragment in ("#RRGGBB, #RGB or one of", "navy", "orange", "- reads one from standard input",
                         "-o - writes standard output", "--relative-to", "--beside-input"):
            self.assertIn(fragment, help_text)
        for command in ("osd", "preview"):
            help_text = run(command, "--help").stdout
            self.assertIn("- reads standard input", help_text)
            self.assertIn("-o - writes standard output", help_text)
        self.assertIn("--verbose", run("--help").stdout)
        # #RGB is #RRGGBB with each digit twice.
        frames = []
        for colour in ("#fff", "#FFFFFF", "white"):
            out = self.path("x.ybr")
            self.check(run("still", fixture("overlay_rgba.png"), "-o", out, "--background", colour), 0)
            frames.append(read(out))
        self.assertEqual(frames[0], frames[1])
        self.assertEqual(frames[0], frames[2])
        self.check(run("still", fixture("overlay_rgba.png"), "-o", self.path("x.ybr"), "--background", "#ffff"), 2,
                   "neither #RRGGBB, #RGB nor a colour name", "navy")

    def test_usage_errors_exit_2(self):
        png = sample("testcard_pal.png")
        osd = self.path("x.osd")
        self.check(run("osd", sample("menu.bmp"), "-o", osd), 0)
        cases = [
            ["preview", osd, "-o", self.path("x.png"), "--safe-area"],
            ["preview", osd, "-o", self.path("x.png"), "--aspect", "16:9"],
            ["still", png, "--relative-to", self.dir],
            ["still", png, "-o", self.path("x.ybr"), "--beside-input"],
            ["still", png, "-O", self.dir, "--beside-input"],
            ["still", png, "-o", self.path("x.ybr"), "--keep-extension"],
            ["still", png],
            ["osd", png, "-o", osd, "--fit", "fill"],
            ["osd", png, "-o", osd, "--format", "secam"],
        ]
        for arguments in cases:
            with self.subTest(arguments=arguments):
                self.check(run(*arguments), 2)


class OverlayFromAnyPictureTest(ToolTest):
    """A picture larger than an overlay can be is fitted inside the frame."""

    def test_photo_fits_the_frame(self):
        out = self.path("photo.osd")
        self.check(run("osd", sample("photo.png"), "-o", out, "--quantize", "--pad"), 0,
                   "the picture is 1024 x 768 with more than 16 colours; fitted to 720 x 576, quantised")
        self.assertEqual(osd_size(read(out)), (720, 576))
        for options, height, width in [(["--format", "ntsc"], 480, 720), (["--fit", "stretch"], 576, 720),
                                       (["--aspect", "16:9"], 576, 544), (["--fit", "cover"], 576, 720)]:
            with self.subTest(options=options):
                self.check(run("osd", sample("photo.png"), "-o", out, "--quantize", "--pad", *options), 0)
                self.assertEqual(osd_size(read(out)), (width, height))

    def test_nearest_keeps_the_colours_of_a_large_overlay(self):
        # 1440 x 1152 in four colours: twice the frame; nearest keeps the four.
        pixels = b"".join(bytes(PALETTE16[(x // 90 + y // 90) % 4]) for y in range(1152) for x in range(1440))
        source = write_png(self.path("big.png"), 1440, 1152, 3, pixels)
        out = self.path("big.osd")
        kept = "the picture is 1440 x 1152 with 4 colours; fitted to 675 x 576, its own colours kept"
        self.check(run("osd", source, "-o", out, "--scale", "nearest", "--pad"), 0, kept)
        nearest = read(out)
        # Resampled, its pixels are mapped back to the four colours.
        self.check(run("osd", source, "-o", out, "--pad"), 0, kept)
        self.assertEqual(read(out)[:OSD_FIELDS_AT], nearest[:OSD_FIELDS_AT])
        self.check(run("osd", source, "-o", out, "--scale", "nearest"), 1, "is 675 x 576", "(try --pad)")


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def black_png(width, height, rows_at_once=1000):
    """A black RGB PNG of any size in a few megabytes, made in a second: its
    pixel data, all zeros (filter bytes too), is one deflated block of
    rows_at_once rows repeated, each flushed whole so that the copies stand
    alone; Adler-32 of n zeros is n << 16 | 1."""
    row = width * 3 + 1
    compressor = zlib.compressobj(9)
    block = bytes(row * rows_at_once)
    first = compressor.compress(block) + compressor.flush(zlib.Z_FULL_FLUSH)
    again = compressor.compress(block) + compressor.flush(zlib.Z_FULL_FLUSH)
    assert first[2:] == again and height % rows_at_once == 0
    total = row * height
    data = first[:2] + again * (height // rows_at_once) + b"\x03\x00" + \
        struct.pack(">I", ((total % 65521) << 16) | 1)
    return b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) + \
        png_chunk(b"IDAT", data) + png_chunk(b"IEND", b"")


# An SVG of 200 bytes that librsvg draws for minutes: noise of 2000 octaves.
SPINNING_SVG = (b'<svg xmlns="http://www.w3.org/2000/svg" width="720" height="576"><filter id="f">'
                b'<feTurbulence baseFrequency="0.01" numOctaves="2000"/></filter>'
                b'<rect width="720" height="576" filter="url(#f)"/></svg>')

UNDER_SANITIZER = "ASAN_OPTIONS" in os.environ or "TSAN_OPTIONS" in os.environ


def process_fields(pid):
    """The fields of /proc/PID/stat after the command's name (state first), or None."""
    try:
        text = read("/proc/%d/stat" % pid).decode()
    except OSError:
        return None
    return text[text.rindex(")") + 2:].split()


def alive(pid):
    fields = process_fields(pid)
    return fields is not None and fields[0] != "Z"


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        fields = process_fields(int(entry)) if entry.isdigit() else None
        if fields is not None and int(fields[1]) == pid:
            found.append(int(entry))
    return found


class TmpdirTest(ToolTest):
    """Runs of the tool with a TMPDIR of the test's own, and the decoder's
    faults of the test builds on request."""

    def setUp(self):
        super().setUp()
        self.tmp = self.path("tmp")
        os.mkdir(self.tmp)

    def environment(self, faults=None):
        env = dict(os.environ, TMPDIR=self.tmp)
        if faults is not None:
            env["NUVUTILS_TEST_DECODER_FAULT"] = faults
        return env

    def run_with(self, arguments, faults=None, stdin=subprocess.DEVNULL):
        return subprocess.run([ARGS.tool, *arguments], capture_output=True, text=True, timeout=120,
                              env=self.environment(faults), stdin=stdin)

    def assert_tmpdir_untouched(self):
        self.assertEqual(os.listdir(self.tmp), [])


class DecodingTest(TmpdirTest):
    """Pictures from strangers: only the listed decoders run, each picture is
    decoded apart within limits, and nothing is left in TMPDIR."""

    def frame(self, source, *options):
        out = self.path("frame.ybr")
        self.check(self.run_with(["still", source, "-o", out, *options]), 0)
        return read(out)

    def test_loaders_outside_the_list_are_never_used(self):
        vips("black", self.path("black.v"), "8", "8")
        cases = [("table.png", b"1,2,3\n4,5,6\n"), ("matrix.png", b"2 2\n1 0\n0 1\n"),
                 ("image.png", read(self.path("black.v"))), ("page.png", b"%PDF-1.4\n%%EOF\n")]
        for name, data in cases:
            for command, out in (("still", "x.ybr"), ("osd", "x.osd")):
                with self.subTest(name=name, command=command):
                    self.check(self.run_with([command, self.write(name, data), "-o", self.path(out)]), 1, name,
                               "not in a known format; the tool reads")
                    self.assertFalse(os.path.exists(self.path(out)))
        self.assert_tmpdir_untouched()

    def test_svg_draws_nothing_of_the_files_beside_it(self):
        convert("-size", "64x64", "xc:white", self.path("secret.png"))
        self.write("notes.txt", b"SECRET SECRET SECRET\n")
        svg = (b'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
               b'xmlns:xi="http://www.w3.org/2001/XInclude" width="200" height="150">'
               b'<rect width="200" height="150" fill="black"/>'
               b'<image href="secret.png" width="200" height="150"/>'
               b'<image xlink:href="file://' + self.path("secret.png").encode() + b'" width="200" height="150"/>'
               b'<text x="0" y="100" font-size="90" fill="white"><xi:include href="notes.txt" parse="text"/></text>')
        # Above 16 MiB a picture used to be read from its path, with its folder as the base.
        for name, padding in (("small.svg", b""), ("big.svg", b"<!--" + b" " * (17 << 20) + b"-->")):
            with self.subTest(name=name):
                result = self.run_with(["still", self.write(name, svg + padding + b"</svg>"), "-o",
                                        self.path("svg.ybr")])
                if result.returncode == 0:
                    frame = read(self.path("svg.ybr"))
                    self.assertEqual(max(frame[:720 * 576]), 16)
                else:
                    self.check(result, 1, name)
        self.assert_tmpdir_untouched()

    def test_huge_declarations_end_within_the_limits(self):
        ihdr = png_chunk(b"IHDR", struct.pack(">IIBBBBB", 30000, 30000, 8, 3, 0, 0, 0))
        palette = png_chunk(b"PLTE", bytes(range(48)))
        signature = b"\x89PNG\r\n\x1a\n"
        huge_chunk = signature + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 2, 0, 0, 0)) + \
            struct.pack(">I", 0x7FFFFFF0) + b"zTXt" + bytes(12)
        huge_palette_png = signature + ihdr + palette + png_chunk(b"IDAT", zlib.compress(bytes(30001) * 64))
        huge_page = b'<svg xmlns="http://www.w3.org/2000/svg" width="2000000" height="2000000">' \
            b'<rect width="2000000" height="2000000" fill="white"/></svg>'
        cases = [("chunk.png", huge_chunk, ["still", "osd"], "declares a chunk zTXt of 2147483632 bytes"),
                 # Fitted inside the frame row by row, never whole: its missing rows refuse it.
                 ("palette.png", huge_palette_png, ["osd"], "the PNG picture cannot be decoded; it is damaged"),
                 # An overlay is fitted inside the frame, so the page is drawn at its scale.
                 ("page.svg", huge_page, ["osd"], "fitted inside the frame it is 540 x 576")]
        for name, data, commands, reason in cases:
            for command in commands:
                with self.subTest(name=name, command=command):
                    self.check(self.run_with([command, self.write(name, data), "-o", self.path("x.out")]), 1,
                               name, reason)
        # The page is drawn at the frame's scale: white inside the 4:3 frame's square.
        frame = self.frame(self.write("page.svg", huge_page))
        self.assertGreater(luma(frame, 360, 288), 200)
        # An endless stream ends at its limit.
        self.check(self.run_with(["still", "--max-stream", "4", "/dev/zero", "-o", self.path("zero.ybr")]), 1,
                   "/dev/zero", "a stream longer than 4 MiB")
        self.check(self.run_with(["info", "--max-stream", "4", "/dev/zero"]), 1, "/dev/zero",
                   "a stream longer than 4 MiB")
        with open("/dev/zero", "rb") as zero:
            self.check(self.run_with(["osd", "--max-stream", "4", "-", "-o", self.path("zero.osd")], stdin=zero), 1,
                       "standard input", "a stream longer than 4 MiB")
        self.assert_tmpdir_untouched()

    # A sanitizer build reports a segmentation fault itself and exits;
    # its decodings also take more memory, hence the high limit.
    FAULTS = [("abort", "the decoder crashed (Aborted)"), ("crash", "the decoder "),
              ("hang", "the decoder took longer than 5 s"),
              ("memory", "the decoder took more than 1024 MiB of memory")]

    @staticmethod
    def limits_for(kind):
        # Only the hang waits for the time limit; a loaded machine may be slow to fill memory.
        return ["--decode-time", "5" if kind == "hang" else "60", "--decode-memory", "1024"]

    def test_a_misbehaving_decoder_fails_its_picture_alone(self):
        batch = self.path("batch")
        os.mkdir(batch)
        for name in ("a.png", "bad.png", "c.png"):
            shutil.copy(fixture("gradient.png"), os.path.join(batch, name))
        for kind, reason in self.FAULTS:
            for jobs in ("1", "2"):
                with self.subTest(kind=kind, jobs=jobs):
                    out = self.path("out-" + kind + jobs)
                    result = self.run_with(["still", "--jobs", jobs, *self.limits_for(kind),
                                            "-O", out, *sorted(os.path.join(batch, n) for n in os.listdir(batch))],
                                           faults=kind + ":bad.png")
                    self.check(result, 1, "1 of 3 pictures failed", "bad.png: " + reason)
                    self.assertEqual(sorted(os.listdir(out)), ["a.ybr", "c.ybr"])
        result = self.run_with(["osd", "--pad", "--quantize", fixture("gradient.png"), "-o", self.path("x.osd")],
                               faults="abort:gradient.png")
        self.check(result, 1, "gradient.png: the decoder crashed (Aborted)")
        self.assert_tmpdir_untouched()

    def test_info_describes_the_other_files_when_a_decoder_fails(self):
        good, bad = fixture("gradient.png"), self.path("bad.png")
        shutil.copy(good, bad)
        # A Targa is described by the tool's own code before any decoder runs.
        files = [good, bad, fixture("gradient.tga")]
        for kind, reason in self.FAULTS:
            with self.subTest(kind=kind):
                result = self.run_with(["info", *self.limits_for(kind), *files], faults=kind + ":bad.png")
                self.check(result, 1, "nuvutils info: %s: %s" % (bad, reason))
                described = [line.split(":")[0] for line in result.stdout.splitlines() if not line.startswith(" ")]
                self.assertEqual(described, [good, fixture("gradient.tga")])
                self.assertEqual(result.stdout.count("still:       status 0"), 2)
        self.assert_tmpdir_untouched()

    def test_interrupted_decoding_leaves_tmpdir_as_it_was(self):
        # ImageMagick decodes a big run-length Targa whole, its pixel cache in a file.
        convert("-size", "6000x6000", "gradient:red-blue", "-compress", "RLE", self.path("big.tga"))
        env = dict(os.environ, TMPDIR=self.tmp)
        for signal_number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            for source in ("file", "stdin"):
                with self.subTest(signal=signal_number, source=source), open(self.path("big.tga"), "rb") as data:
                    arguments = [ARGS.tool, "still", self.path("big.tga") if source == "file" else "-", "-o",
                                 self.path("big.ybr")]
                    tool = subprocess.Popen(arguments, env=env, stdin=data, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL)
                    # Until the decoder has made its files, then stop the tool.
                    deadline = time.monotonic() + 30
                    while time.monotonic() < deadline and not any(
                            name.startswith("magick-") for _, _, names in os.walk(self.tmp) for name in names):
                        time.sleep(0.01)
                    tool.send_signal(signal_number)
                    self.assertEqual(tool.wait(timeout=60), -signal_number)
                    self.assert_tmpdir_untouched()

    def test_one_clock_counts_every_phase_of_a_decoding(self):
        # 3 s before the header and 3 s after the go-ahead: each phase within 5 s, the whole not.
        picture = self.write("slow.png", read(fixture("gradient.png")))
        out = self.path("slow.ybr")
        self.check(self.run_with(["still", "--decode-time", "5", picture, "-o", out], faults="slow:slow.png"), 1,
                   "slow.png: the decoder took longer than 5 s, the limit (--decode-time)")
        self.assertFalse(os.path.exists(out))
        self.check(self.run_with(["still", "--decode-time", "12", picture, "-o", out], faults="slow:slow.png"), 0)
        self.assert_tmpdir_untouched()

    @unittest.skipIf(UNDER_SANITIZER, "a sanitizer build's default time limits are ten times longer")
    def test_the_default_time_suits_the_picture(self):
        spinner = self.write("spin.svg", SPINNING_SVG)
        started = time.monotonic()
        self.check(self.run_with(["still", spinner, "-o", self.path("spin.ybr")]), 1,
                   "spin.svg: the decoder took longer than 8 s, the limit for a picture of its size (--decode-time)")
        self.assertLess(time.monotonic() - started, 10)
        # 1.6 G pixels in 4.7 MB take longer than the 8 s of a small picture.
        bomb = self.write("bomb.png", black_png(40000, 40000))
        self.check(self.run_with(["still", bomb, "-o", self.path("bomb.ybr")]), 0)
        self.assertEqual(max(read(self.path("bomb.ybr"))[:720 * 576]), 16)
        self.assert_tmpdir_untouched()

    def test_icons_and_cursors_show_their_largest_image(self):
        # Three images of three colours; the largest, green, is neither the first nor the last.
        icon = self.path("three.ico")
        convert("-size", "16x16", "xc:red", "-size", "48x48", "xc:lime", "-size", "32x32", "xc:blue", icon)
        reference = self.frame(write_png(self.path("lime.png"), 48, 48, 3, b"\x00\xff\x00" * (48 * 48)))
        cursor = bytearray(read(icon))
        cursor[2] = 2
        for picture in (icon, self.write("three.cur", bytes(cursor))):
            with self.subTest(picture=picture):
                frame = self.frame(picture)
                self.assertEqual(frame, reference)

    def test_gamma_png_matches_its_srgb_twin(self):
        _, _, _, pixels = read_png(fixture("gradient.png"))
        to_linear = bytes(round(255 * (v / 255) ** 2.2) for v in range(256))
        linear = bytes(to_linear[v] for v in pixels)
        plain = self.write("linear_untagged.png", read(write_png(self.path("linear.png"), 200, 150, 3, linear)))
        data = read(plain)
        tagged = self.write("linear_gamma.png", data[:33] + png_chunk(b"gAMA", struct.pack(">I", 100000)) + data[33:])
        reference = self.frame(fixture("gradient.png"))
        self.assertLessEqual(mean_difference(self.frame(tagged), reference), 2)
        self.assertGreater(mean_difference(self.frame(plain), reference), 5)
        # A gAMA of 1/2.2 with sRGB's primaries is sRGB itself.
        srgb_like = self.write("srgb_gamma.png", read(fixture("gradient.png"))[:33] +
                               png_chunk(b"gAMA", struct.pack(">I", 45455)) + read(fixture("gradient.png"))[33:])
        self.assertEqual(self.frame(srgb_like), reference)

    def test_subsampled_ycbcr_tiff_is_read_through_libtiff(self):
        # 16 x 16, uncompressed YCbCr stored 2 x 2 subsampled: four lumas, then Cb and Cr, per block.
        width = height = 16
        pixels = bytes((81, 81, 81, 81, 90, 240)) * (width * height // 4)
        entries = [(256, width), (257, height), (258, None), (259, 1), (262, 6), (273, 14), (277, 3),
                   (278, height), (279, len(pixels)), (284, 1)]
        ifd = struct.pack("<H", len(entries) + 1)
        for tag, value in entries:
            ifd += struct.pack("<HHII", tag, 3, 3, 8) if value is None else struct.pack("<HHIHH", tag, 3, 1, value, 0)
        ifd += struct.pack("<HHIHHI", 530, 3, 2, 2, 2, 0)
        tiff = b"II*\0" + struct.pack("<I", 14 + len(pixels)) + struct.pack("<HHH", 8, 8, 8) + pixels + ifd
        frame = self.frame(self.write("ycbcr.tif", tiff))
        reference = self.frame(write_png(self.path("red.png"), width, height, 3, b"\xee\x0d\x0d" * (width * height)))
        self.assertLessEqual(mean_difference(frame, reference), 1)

    def test_jpeg_2000_converts(self):
        picture = self.path("gradient.jp2")
        convert(fixture("gradient.png"), picture)
        self.assertLessEqual(mean_difference(self.frame(picture), self.frame(fixture("gradient.png"))), 2)

def box(kind, body):
    """An ISO base media (JPEG 2000, HEIF) box."""
    return struct.pack(">I", 8 + len(body)) + kind + body


def codestream(width, height):
    """The start of a JPEG 2000 codestream: SOC and a SIZ marker segment of
    three components."""
    return b"\xff\x4f\xff\x51" + struct.pack(">HHIIIIIIIIH", 47, 0, width, height, 0, 0, width, height, 0, 0, 3) + \
        bytes(9)


def netpbm(magic, width, height, pixels, maxval=255, pam_tuple=None):
    """A netpbm file: P1 to P6 with their header, or a PAM (P7) with a tuple type."""
    if pam_tuple is not None:
        depth = {"GRAYSCALE": 1, "GRAYSCALE_ALPHA": 2, "RGB": 3, "RGB_ALPHA": 4}[pam_tuple]
        return b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL %d\nTUPLTYPE %s\nENDHDR\n" % (
            width, height, depth, maxval, pam_tuple.encode()) + pixels
    return b"%s\n# a comment\n%d %d\n" % (magic, width, height) + (b"" if magic in (b"P1", b"P4") else b"%d\n" % maxval) \
        + pixels


class InputsTest(ToolTest):
    """The tool opens every input itself, never blocking, and calls the
    loader of the kind the bytes show on what it opened: no name reaches a
    decoder, a decoder that disagrees with the signature refuses the file,
    and a stream is read within its length and time."""

    def test_a_name_never_chooses_the_file_or_its_decoder(self):
        # Above 16 MiB a JPEG used to be read by its name, which libvips cut at
        # "[" and so opened the SVG beside it, its picture reaching the frame.
        convert("-size", "64x64", "xc:white", self.path("private.png"))
        up = self.path("up")
        os.mkdir(up)
        with open(os.path.join(up, "holiday"), "wb") as f:
            f.write(b"<!--" + b" " * 1000 + b'--><svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">'
                    b'<image href="' + self.path("private.png").encode() + b'" width="64" height="64"/></svg>')
        with open(os.path.join(up, "holiday[]"), "wb") as f:
            f.write(b"\xff\xd8\xff" + bytes(17 << 20))
        out = self.path("out")
        result = run("still", *sorted(os.path.join(up, n) for n in os.listdir(up)), "-O", out, "--keep-extension")
        self.check(result, 1, "holiday[]: the JPEG picture cannot be decoded",
                   "holiday: its first bytes say SVG, but the SVG decoder does not take it as such")
        self.assertEqual(os.listdir(out), [])

    def test_signature_and_decoder_must_agree(self):
        heif_body = bytes(4) + b"mif1heic" + bytes(4096)
        cases = [
            # The file-type box's length is not that of a brand list.
            ("odd.heic", struct.pack(">I", 25) + b"ftypheic" + bytes(4096), "netpbm (PPM, PGM, PBM, PAM) pictures"),
            # Brands that the tool's signature check knows and libheif's does not.
            ("hevx.heic", struct.pack(">I", 24) + b"ftyphevx" + heif_body, "the HEIF decoder does not take it"),
            ("avis.avif", struct.pack(">I", 24) + b"ftypavis" + heif_body, "the AVIF decoder does not take it"),
        ]
        for name, data, reason in cases:
            for command, out in (("still", "x.ybr"), ("osd", "x.osd"), ("info", None)):
                with self.subTest(name=name, command=command):
                    arguments = [command, self.write(name, data)] + (["-o", self.path(out)] if out else [])
                    self.check(run(*arguments), 1, name, reason)

    def test_jpeg_2000_size_comes_from_its_box_structure(self):
        signature = b"\0\0\0\x0cjP  \r\n\x87\n"
        # The file-type box holds the bytes of an image header of 1 x 1.
        file_type = box(b"ftyp", b"jp2 " + bytes(4) + b"jp2 ihdr" + struct.pack(">II", 1, 1))

        def image_header(width, height):
            return box(b"jp2h", box(b"ihdr", struct.pack(">IIHBBBB", height, width, 3, 7, 7, 0, 0)))
        declares = "the picture declares 30000 x 30000 pixels"
        cases = [("spoof.jp2", signature + file_type + image_header(30000, 30000) +
                  box(b"jp2c", codestream(30000, 30000)), declares),
                 # The codestream, which the decoder allocates for, says more than the header box.
                 ("small_header.jp2", signature + file_type + image_header(1, 1) +
                  box(b"jp2c", codestream(30000, 30000)), declares),
                 ("no_header.jp2", signature + file_type + box(b"jp2c", codestream(1, 1)),
                  "the JPEG 2000 file has no image header box"),
                 ("codestream.j2k", codestream(30000, 30000), declares)]
        for name, data, reason in cases:
            for command in ("still", "info"):
                with self.subTest(name=name, command=command):
                    arguments = [command, self.write(name, data)] + (["-o", self.path("x.ybr")] if command == "still" else [])
                    self.check(run(*arguments), 1, reason)

    def test_fifos_and_devices_are_read_with_a_deadline(self):
        fifo = self.path("waiting.png")
        os.mkfifo(fifo)
        started = time.monotonic()
        result = run("still", "--decode-time", "2", fixture("gradient.png"), fifo, "-O", self.path("out"))
        self.check(result, 1, "1 of 2 pictures failed", "waiting.png: cannot read", "did not end in time")
        self.assertEqual(os.listdir(self.path("out")), ["gradient.ybr"])
        self.check(run("info", "--decode-time", "2", fifo, fixture("gradient.png")), 1, "did not end in time",
                   "gradient.png: ")
        self.assertLess(time.monotonic() - started, 20)
        # A FIFO that a writer fills is a stream like standard input.
        reference = self.path("reference.ybr")
        self.check(run("still", fixture("gradient.png"), "-o", reference), 0)
        writer = subprocess.Popen(["sh", "-c", 'sleep 0.5; cat "$0" > "$1"', fixture("gradient.png"), fifo])
        self.check(run("still", fifo, "-o", self.path("fifo.ybr")), 0)
        writer.wait(timeout=30)
        self.assertEqual(read(self.path("fifo.ybr")), read(reference))

    def test_netpbm_of_each_kind(self):
        width, height = 48, 32
        rgb = bytes(v for y in range(height) for x in range(width) for v in (x * 5, y * 7, 200 - x * 3))
        grey = bytes(x * 5 for y in range(height) for x in range(width))
        alpha = bytes(255 if x < width // 2 else 0 for y in range(height) for x in range(width))
        wide = bytes(v for sample in rgb for v in (sample, sample))
        rgba = bytes(v for i in range(width * height) for v in (*rgb[3 * i:3 * i + 3], alpha[i]))
        grey_alpha = bytes(v for i in range(width * height) for v in (grey[i], alpha[i]))
        # Stripes of 8 columns: 1 is black.
        bits = bytes(0xFF if (x // 8) % 2 else 0 for y in range(height) for x in range(0, width, 8))
        stripes = bytes(0 if (x // 8) % 2 else 255 for y in range(height) for x in range(width))
        plain_bits = b" ".join(b"1" if (x // 8) % 2 else b"0" for y in range(height) for x in range(width))
        plain_rgb = b" ".join(b"%d" % v for v in rgb)
        rgb_png = write_png(self.path("rgb.png"), width, height, 3, rgb)
        grey_png = write_png(self.path("grey.png"), width, height, 1, grey)
        stripes_png = write_png(self.path("stripes.png"), width, height, 1, stripes)
        rgba_png = write_png(self.path("rgba.png"), width, height, 4, rgba)
        grey_alpha_png = write_png(self.path("grey_alpha.png"), width, height, 2, grey_alpha)
        cases = [("raw.ppm", netpbm(b"P6", width, height, rgb), rgb_png),
                 ("wide.ppm", netpbm(b"P6", width, height, wide, maxval=65535), rgb_png),
                 ("plain.ppm", netpbm(b"P3", width, height, plain_rgb), rgb_png),
                 ("raw.pgm", netpbm(b"P5", width, height, grey), grey_png),
                 ("raw.pbm", netpbm(b"P4", width, height, bits), stripes_png),
                 ("plain.pbm", netpbm(b"P1", width, height, plain_bits), stripes_png),
                 ("rgb.pam", netpbm(b"P7", width, height, rgb, pam_tuple="RGB"), rgb_png),
                 ("grey.pam", netpbm(b"P7", width, height, grey, pam_tuple="GRAYSCALE"), grey_png),
                 ("rgba.pam", netpbm(b"P7", width, height, rgba, pam_tuple="RGB_ALPHA"), rgba_png),
                 ("grey_alpha.pam", netpbm(b"P7", width, height, grey_alpha, pam_tuple="GRAYSCALE_ALPHA"),
                  grey_alpha_png)]
        for name, data, png in cases:
            with self.subTest(name=name):
                expected = self.path(name + ".expected.ybr")
                self.check(run("still", png, "-o", expected), 0)
                frame = self.path(name + ".ybr")
                self.check(run("still", self.write(name, data), "-o", frame), 0)
                self.assertEqual(read(frame), read(expected))
                # One picture on standard input, as a frame grabbed from a video comes.
                piped = subprocess.run([ARGS.tool, "still", "-", "-o", self.path("piped.ybr")], input=data,
                                       capture_output=True, timeout=120)
                self.assertEqual(piped.returncode, 0, piped.stderr)
                self.assertEqual(read(self.path("piped.ybr")), read(expected))
        # A floating-point map states no range for its values.
        self.check(run("still", self.write("float.pfm", b"PF\n2 2\n-1.0\n" + bytes(48)), "-o", self.path("f.ybr")),
                   1, "not in a known format; the tool reads", "netpbm (PPM, PGM, PBM, PAM)")
        self.check(run("still", self.write("huge.pam", netpbm(b"P7", 40000, 40000, b"", pam_tuple="RGB")), "-o",
                       self.path("h.ybr")), 1, "the picture declares 40000 x 40000 pixels")


@unittest.skipIf("ASAN_OPTIONS" in os.environ, "a sanitizer's runtime holds memory of its own")
class MemoryTest(ToolTest):
    """No process of the tool holds a picture whole beyond its decoding's
    limit, and streams are held by the workers within the batch's budget, not
    by the tool."""

    # The tool's own process: libvips, the library and the frames in flight.
    TOOL_MIB = 100

    def test_a_big_file_is_never_held_by_the_tool(self):
        # 108 MB stored without compression: read from the open file as decoded.
        vips("black", self.path("big.v"), "6000", "6000", "--bands", "3")
        vips("pngsave", self.path("big.v"), self.path("big.png"), "--compression", "0")
        os.remove(self.path("big.v"))
        for command, out in (("still", "big.ybr"), ("osd", "big.osd"), ("info", None)):
            with self.subTest(command=command):
                arguments = [command, self.path("big.png"), "--decode-memory", "300"] + \
                    (["-o", self.path(out), "--pad"] if command == "osd" else ["-o", self.path(out)] if out else [])
                peaks = ProcessPeaks([ARGS.tool, *arguments])
                self.check(peaks.wait(), 0)
                self.assertLess(peaks.tool_mib(), self.TOOL_MIB)
                self.assertLess(peaks.workers_mib(), 300 + 16)

    def test_streams_are_held_by_the_workers_within_the_budget(self):
        inputs = [self.path("zero%d" % i) for i in range(15)]
        for name in inputs:
            os.symlink("/dev/zero", name)
        peaks = ProcessPeaks([ARGS.tool, "still", "--jobs", "15", "--max-stream", "64", *inputs, "-O",
                              self.path("out")])
        result = peaks.wait()
        self.check(result, 1, "15 of 15 pictures failed", "a stream longer than 64 MiB")
        self.assertLess(peaks.tool_mib(), self.TOOL_MIB)
        self.assertLess(peaks.workers_mib(), 2 * 64 + 32)


class RequestSettingsTest(ToolTest):
    """Each command's worker decodes under the run's own settings, which
    travel with every request: the worker's own reckoning of a picture's
    memory keeps to --decode-memory, and its words on a damaged picture carry
    the decoder's only with --verbose."""

    def test_the_worker_keeps_to_the_runs_limits_and_verbosity(self):
        # Decoded by ImageMagick at 12 bytes a pixel: 75 MB, within the
        # default limit and beyond 64 MiB, refused from its header alone.
        deep = self.write("deep.bmp", bitmap(2500, 2500, 8, [(0, 0, 0), (255, 255, 255)]))
        # Damage in the first compressed bytes, which every decode meets: libvips
        # may miss damage further on when its threads share the rows.
        png = bytearray(read(fixture("gradient.png")))
        png[png.find(b"IDAT") + 4] ^= 0xFF
        damaged = self.write("damaged.png", bytes(png))
        refused = "the picture declares 2500 x 2500 pixels; decoded whole it would need more than the 64 MiB"
        # info describes every file, its verdicts saying what failed.
        commands = [("still", ["-o", self.path("x.ybr")], 1), ("osd", ["-o", self.path("x.osd"), "--pad"], 1),
                    ("info", [], 0)]
        for command, outputs, failed in commands:
            with self.subTest(command=command):
                result = run(command, deep, *outputs)
                self.check(result, 0)
                self.assertNotIn("64 MiB", result.stdout + result.stderr)
                self.check(run(command, deep, *outputs, "--decode-memory", "64"), failed, refused)
                plain = run(command, damaged, *outputs)
                self.check(plain, failed, "the PNG picture cannot be decoded; it is damaged or cut short")
                self.assertNotIn("(decoder: ", plain.stdout + plain.stderr)
                self.check(run("--verbose", command, damaged, *outputs), failed, "cut short (decoder: ", "libpng")


class WorkerSandboxTest(TmpdirTest):
    """The kernel holds the decoding workers to what the tool promises: a
    worker dies with the tool, holds no descriptor of the tool's, reaches no
    file, program or network, and its memory is capped; the run's scratch
    folder goes whatever ends the run, or with the next run."""

    def busy_worker(self, tool, started_anew):
        """The worker decoding for tool: one started anew (with its own
        arguments) or, else, any; given half a second to be decoding."""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            for pid in children(tool.pid):
                try:
                    anew = b"--decoding-worker" in read("/proc/%d/cmdline" % pid)
                except OSError:
                    continue
                if anew or not started_anew:
                    time.sleep(0.5)
                    return pid
            time.sleep(0.01)
        self.fail("no decoding worker appeared")

    def test_a_worker_holds_nothing_of_the_tools_and_dies_with_it(self):
        pictures = self.path("pictures")
        os.mkdir(pictures)
        first = os.path.join(pictures, "a.png")
        shutil.copy(fixture("gradient.png"), first)
        spinner = os.path.join(pictures, "spin.svg")
        self.write(spinner, SPINNING_SVG)
        # A descriptor that the tool inherits and that no worker may hold.
        held = os.open(self.path("held.txt"), os.O_WRONLY | os.O_CREAT)
        self.addCleanup(os.close, held)
        killed = []
        # The first worker is forked; one that replaces a failed worker is started anew.
        for name, inputs, faults in (("forked", [spinner], None), ("started anew", [first, spinner], "abort:a.png")):
            with self.subTest(worker=name):
                tool = subprocess.Popen([ARGS.tool, "still", "--jobs", "1", "--decode-time", "120", *inputs, "-O",
                                         self.path("out")], env=self.environment(faults), pass_fds=(held,),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
                try:
                    worker = self.busy_worker(tool, faults is not None)
                    descriptors = {fd: os.readlink("/proc/%d/fd/%s" % (worker, fd))
                                   for fd in os.listdir("/proc/%d/fd" % worker)}
                finally:
                    tool.kill()
                    tool.wait()
                killed.append(tool.pid)
                # Its standard streams, its channel and the input the tool opened for it.
                self.assertEqual(sorted(descriptors), ["0", "1", "2", "3", "4"], descriptors)
                self.assertEqual((descriptors["0"], descriptors["1"]), ("/dev/null", "/dev/null"))
                self.assertTrue(descriptors["3"].startswith("socket:"), descriptors)
                self.assertEqual(descriptors["4"], os.path.realpath(spinner))
                time.sleep(1)
                self.assertFalse(alive(worker), "the worker outlived the tool")
        # The second run removed the first one's folder; its own is left.
        self.assertEqual([name.split(".")[0] for name in os.listdir(self.tmp)], ["nuvutils-%d" % killed[-1]])
        # The killed runs' folders go with the next run; those of a run still
        # going, of other names and a link to elsewhere stay.
        me = os.getpid()
        live = "nuvutils-%d.%s-abcdef" % (me, process_fields(me)[19])
        elsewhere = tempfile.mkdtemp(dir=self.dir)
        self.write(os.path.join(elsewhere, "kept.txt"), b"kept")
        kept = [live, "nuvutils-cli-abcdef", "nuvutils-%d.1-linked" % killed[0]]
        os.mkdir(os.path.join(self.tmp, kept[0]))
        os.mkdir(os.path.join(self.tmp, kept[1]))
        os.symlink(elsewhere, os.path.join(self.tmp, kept[2]))
        # A process id used again by another process, started at another time.
        reused = os.path.join(self.tmp, "nuvutils-%d.1-reused" % me)
        os.mkdir(reused)
        self.write(os.path.join(reused, "scratch"), b"x")
        self.check(self.run_with(["info", first]), 0)
        self.assertEqual(sorted(os.listdir(self.tmp)), sorted(kept))
        self.assertEqual(read(os.path.join(elsewhere, "kept.txt")), b"kept")

    def test_a_worker_reaches_no_file_program_or_socket(self):
        report = run("--version", "--verbose").stdout
        picture = self.write("a.png", read(fixture("gradient.png")))
        self.write("outside", b"private")
        out = self.path("a.ybr")
        cases = [("read", "Landlock", "read a file outside: Permission denied"),
                 ("exec", "seccomp", "execve: Operation not permitted"),
                 ("socket", "seccomp", "socket: Operation not permitted")]
        for kind, protection, reason in cases:
            with self.subTest(kind=kind):
                line = next(line.strip() for line in report.splitlines() if "(%s)" % protection in line)
                if not re.search(r":\s+yes\b", line):
                    self.skipTest(line)
                self.check(self.run_with(["still", picture, "-o", out], faults=kind + ":a.png"), 1, reason)
                self.assertFalse(os.path.exists(out))
        # Its own picture and the decoders' folders it reads; ImageMagick's
        # copy of a run-length Targa goes into its scratch folder.
        rle = self.path("rle.tga")
        convert("-size", "64x48", "gradient:red-blue", "-compress", "RLE", rle)
        for source in (picture, rle):
            with self.subTest(picture=source):
                self.check(self.run_with(["still", source, "-o", out]), 0)
        self.assert_tmpdir_untouched()

    def test_memory_the_watch_cannot_see_is_capped_by_the_kernel(self):
        report = run("--version", "--verbose").stdout
        line = next(line.strip() for line in report.splitlines() if "(RLIMIT_DATA)" in line)
        if not re.search(r":\s+yes\b", line):
            self.skipTest(line)
        picture = self.write("a.png", read(fixture("gradient.png")))
        result = self.run_with(["still", "--decode-memory", "256", "--decode-time", "20", picture, "-o",
                                self.path("a.ybr")], faults="reserve:a.png")
        self.check(result, 1, "a.png: the decoder took more than 256 MiB of memory, the limit (--decode-memory)")
        self.assert_tmpdir_untouched()

    def test_a_reader_that_stops_early_ends_the_run_cleanly(self):
        tool = subprocess.Popen([ARGS.tool, "still", fixture("gradient.png"), "-o", "-"], env=self.environment(),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(len(tool.stdout.read(10)), 10)
        tool.stdout.close()
        self.assertEqual(tool.wait(timeout=60), -signal.SIGPIPE)
        self.assertEqual(tool.stderr.read(), b"")
        tool.stderr.close()
        self.assert_tmpdir_untouched()
class FolderInputsTest(ToolTest):
    """A folder among the inputs stands for the pictures in it and below:
    hidden entries and links to folders passed over, files that are no
    pictures counted (and named with --verbose), the tree mirrored under -O."""

    def tree(self):
        """top/ with pictures at three depths, a damaged PNG, hidden entries, a
        text file and a link to a folder of pictures outside it."""
        layout = {
            "top/b.png": fixture("gradient.png"),
            "top/a/deeper/c.jpg": fixture("gradient.jpg"),
            "top/a/d.tga": fixture("gradient.tga"),
            "top/.hidden/e.png": fixture("gradient.png"),
            "top/.f.png": fixture("gradient.png"),
            "elsewhere/g.png": fixture("gradient.png"),
        }
        for name, source in layout.items():
            os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
            shutil.copy(source, self.path(name))
        self.write("top/a/notes.txt", b"a note\n")
        self.write("top/broken.png", read(fixture("gradient.png"))[:100])
        os.symlink(self.path("elsewhere"), self.path("top/link"))
        return self.path("top")

    def listing(self, folder):
        return sorted(os.path.relpath(os.path.join(where, name), folder)
                      for where, _, names in os.walk(folder) for name in names)

    def test_still_mirrors_the_tree_and_counts_what_it_found(self):
        top, out = self.tree(), self.path("out")
        result = run("still", top, "-O", out)
        self.check(result, 1, "4 pictures found: 3 of 4 still frames in %s, 1 failed; 2 other files skipped" % out,
                   "broken.png")
        self.assertEqual(self.listing(out), ["a/d.ybr", "a/deeper/c.ybr", "b.ybr"])
        single = self.path("single.ybr")
        for source, made in [("a/deeper/c.jpg", "a/deeper/c.ybr"), ("a/d.tga", "a/d.ybr")]:
            self.check(run("still", os.path.join(top, source), "-o", single), 0)
            self.assertEqual(read(os.path.join(out, made)), read(single), made)
        # Frames written inside the tree are passed over by the next run.
        inside = os.path.join(top, "made")
        self.check(run("still", top, "-O", inside), 1, "4 pictures found")
        verbose = run("--verbose", "still", top, "-O", inside)
        self.check(verbose, 1, "4 pictures found", "a/notes.txt: not a picture", "link: a link to a folder, not followed",
                   "made/b.ybr: converted already, not a picture")
        self.assertNotIn("hidden", verbose.stdout + verbose.stderr)

    def test_osd_and_info_take_folders(self):
        os.makedirs(self.path("menus/sub"))
        shutil.copy(sample("menu.bmp"), self.path("menus/menu.bmp"))
        shutil.copy(sample("menu.png"), self.path("menus/sub/menu.png"))
        self.write("menus/readme.txt", b"menus\n")
        out = self.path("out")
        self.check(run("osd", self.path("menus"), "-O", out), 0,
                   "2 pictures found: 2 OSD buffers in %s; 1 other file skipped" % out)
        self.assertEqual(self.listing(out), ["menu.osd", "sub/menu.osd"])
        self.assertEqual(read(os.path.join(out, "menu.osd")), self.library_osd(sample("menu.bmp")))
        result = run("info", self.path("menus"), out)
        self.check(result, 0, "4 files found; 1 other file skipped")
        order = [line.split(":")[0] for line in result.stdout.splitlines() if line.startswith(self.dir)]
        self.assertEqual(order, [self.path("menus/menu.bmp"), self.path("menus/sub/menu.png"),
                                 os.path.join(out, "menu.osd"), os.path.join(out, "sub/menu.osd")])

    def test_folder_refusals(self):
        top = self.tree()
        empty = self.path("empty")
        os.mkdir(empty)
        cases = [
            (["still", empty, "-O", self.path("out")], 1, "no pictures found in %s" % empty),
            (["still", top, "-o", self.path("x.ybr")], 2, "-o takes one input; use -O DIR or --beside-input for "
                                                          "4 pictures found"),
            (["osd", top, "-o", self.path("x.osd")], 2, "-o takes one input"),
        ]
        for arguments, status, text in cases:
            with self.subTest(arguments=arguments):
                self.check(run(*arguments), status, text)
        self.assertFalse(os.path.exists(self.path("out")))


class FewColourFittingTest(ToolTest):
    """A picture of at most 16 colours that must be fitted inside the frame
    keeps its own colours and its own palette order; messages give its own
    size and colours before what fitting made of them."""

    COLOURS = [(i * 16, 255 - i * 16, (i * 97) % 256) for i in range(16)]

    def pictures(self, width, height):
        """The same 16-colour blocks as an RGB PNG, a palette PNG whose palette
        runs backwards, and a GIF; every colour shows in the first row."""
        indices = [(x // 37 + (y // 29) * 3) % 16 for y in range(height) for x in range(width)]
        name = "%dx%d" % (width, height)
        rgb = write_png(self.path(name + ".png"), width, height, 3, b"".join(bytes(self.COLOURS[i]) for i in indices))
        palette = write_palette_png(self.path(name + "_palette.png"), width, height, self.COLOURS[::-1],
                                    [15 - i for i in indices])
        gif = self.path(name + ".gif")
        convert(palette, gif)
        return rgb, palette, gif

    def palette_of(self, picture):
        out = self.path("palette.osd")
        self.check(run("osd", picture, "-o", out), 0)
        return read(out)[OSD_PALETTE_AT:OSD_FIELDS_AT]

    def test_fitted_pictures_keep_their_own_colours(self):
        # 592 columns show all 16 colours, in order, in the first row.
        small = self.pictures(592, 2)
        for big, reference in zip(self.pictures(1024, 768), small):
            with self.subTest(picture=big):
                out = self.path("big.osd")
                self.check(run("osd", big, "-o", out), 0,
                           "the picture is 1024 x 768 with 16 colours; fitted to 720 x 576, its own colours kept")
                self.assertEqual(read(out)[OSD_PALETTE_AT:OSD_FIELDS_AT], self.palette_of(reference))
                shown = self.path("shown.png")
                self.check(run("preview", out, "-o", shown), 0)
                pixels = read_png(shown)[3]
                self.assertLessEqual(len({pixels[i:i + 4] for i in range(0, len(pixels), 4)}), 16)
        # The palette's own order, not the order of first appearance.
        self.assertNotEqual(self.palette_of(small[0]), self.palette_of(small[1]))

    def test_messages_tell_the_pictures_own_size_first(self):
        cases = [
            (["osd", sample("menu.png"), "--quantize", "--format", "ntsc"], 1,
             "the picture is 720 x 576; fitted inside the frame it is 675 x 480; an OSD needs a width that is a "
             "multiple of 16"),
            (["osd", sample("photo.png")], 1,
             "the picture is 1024 x 768 with more than 16 colours; fitted to 720 x 576, it has"),
            (["osd", sample("photo.png"), "--quantize"], 0,
             "the picture is 1024 x 768 with more than 16 colours; fitted to 720 x 576, quantised to 16 colours"),
        ]
        for arguments, status, text in cases:
            with self.subTest(arguments=arguments):
                self.check(run(*arguments, "-o", self.path("x.osd")), status, text)


class CmykWithoutProfileTest(ToolTest):
    """A CMYK picture that states no profile is converted with libvips'
    built-in CMYK profile, and info names it."""

    def test_converted_with_the_stated_profile(self):
        noise = self.path("noise.v")
        vips("gaussnoise", noise, "720", "576", "--mean", "128", "--sigma", "60")
        inks = self.path("inks.v")
        vips("bandjoin", "%s %s %s %s" % (noise, noise, noise, noise), inks)
        cmyk, picture = self.path("cmyk.v"), self.path("cmyk.jpg")
        vips("copy", inks, cmyk, "--interpretation", "cmyk")
        vips("cast", cmyk, self.path("cmyk8.v"), "uchar")
        vips("jpegsave", self.path("cmyk8.v"), picture, "--strip")
        srgb = self.path("srgb.png")
        vips("icc_transform", picture, srgb, "srgb", "--input-profile", "cmyk")
        frames = []
        for source in (picture, srgb):
            self.check(run("still", source, "-o", self.path("x.ybr")), 0)
            frames.append(read(self.path("x.ybr")))
        self.assertEqual(frames[0], frames[1])
        self.check(run("info", picture), 0, "ICC profile: none; CMYK, converted to sRGB with libvips' built-in CMYK "
                                            'profile "Chemical proof"')


class CollisionListingTest(ToolTest):
    """A batch whose outputs would collide is refused once, with every
    collision and every option that solves each kind."""

    def test_every_collision_and_its_remedy_at_once(self):
        for name, source in [("a.jpg", "gradient.jpg"), ("a.png", "gradient.png"), ("day1/IMG_1.jpg", "gradient.jpg"),
                             ("day2/IMG_1.jpg", "gradient.jpg")]:
            os.makedirs(os.path.dirname(self.path(name)) or self.dir, exist_ok=True)
            shutil.copy(fixture(source), self.path(name))
        out = self.path("out")
        inputs = [self.path(name) for name in ("a.jpg", "a.png", "day1/IMG_1.jpg", "day2/IMG_1.jpg", "a.jpg")]
        result = run("still", *inputs, "-O", out)
        self.check(result, 2, "2 outputs would be written twice; nothing was written",
                   "%s, %s and %s would all be written to %s/a.ybr" % (inputs[0], inputs[1], inputs[0], out),
                   "%s and %s would both be written to %s/IMG_1.ybr" % (inputs[2], inputs[3], out),
                   "the same input is given twice", "--keep-extension", "--relative-to BASE")
        self.assertFalse(os.path.exists(out))
        self.check(run("still", *inputs[:4], "-O", out, "--keep-extension", "--relative-to", self.dir), 0)

    def test_a_long_listing_is_cut_to_a_readable_length(self):
        names = []
        for i in range(13):
            for extension in ("png", "tga"):
                names.append(shutil.copy(fixture("gradient." + extension), self.path("p%02d.%s" % (i, extension))))
        result = run("osd", *names, "-O", self.path("out"))
        self.check(result, 2, "13 outputs would be written twice", "and 3 more", "--keep-extension names the "
                   "outputs NAME.EXT.osd")
        self.assertEqual(result.stderr.count("would both be written"), 10)


class ExitsAndWordsTest(ToolTest):
    """Each message in the tool's own short words with its exit status; a
    converted file is not poured onto a terminal, and a failed write on
    standard output fails the run."""

    def test_usage_mistakes_in_one_line_of_plain_words(self):
        png = sample("testcard_pal.png")
        osd = ["osd", sample("menu.bmp"), "-o", self.path("x.osd")]
        cases = [
            (["stil", png], "nuvutils: unknown subcommand stil (did you mean still?)"),
            (["still", png, "-o", self.path("x.ybr"), "--formt", "pal"],
             "nuvutils still: unknown option --formt (did you mean --format?)"),
            (["preview", png, png, "-o", self.path("x.png")], "nuvutils preview: one argument too many: " + png),
            (osd + ["--levels", "4,2,0"], "--levels takes exactly 16 levels, one per palette colour (gave 3)"),
            (osd + ["--levels", ",".join(["0"] * 17)], "exactly 16 levels, one per palette colour (gave 17)"),
            (osd + ["--levels", "0", "1"], "(gave 1; separate them with commas)"),
            (osd + ["--levels", ",".join(["0"] * 16), "--levels", ",".join(["0"] * 16)],
             "--levels is given 2 times; give it once"),
            (osd + ["--levels", ",".join(["5"] * 16)], "--levels takes levels 0 (opaque) to 4 (transparent), not 5"),
            (["still", png, "-O", self.dir, "--jobs", "0"], "--jobs takes a whole number from 1 to 1024, not 0"),
            (["still", png, "-o", self.path("x.ybr"), "--format", "secam"], "--format takes pal or ntsc, not secam"),
            (["still", png, "-o", self.path("x.ybr"), "-O", self.dir],
             "--output and --output-dir cannot be given together"),
            (["osd", png, png, "-o", self.path("x.osd")],
             "-o takes one input; use -O DIR or --beside-input for 2 inputs"),
        ]
        for arguments, text in cases:
            with self.subTest(arguments=arguments):
                result = run(*arguments)
                self.check(result, 2, text)
                self.assertEqual(len(result.stderr.splitlines()), 2, result.stderr)
                self.assertNotRegex(result.stderr, "not expected|Value .* not in|At least|At Most|Expected exactly")
        self.assertFalse(os.path.exists(self.path("x.osd")))
        # An overlay has no background colour, and its --fit help says so.
        self.assertIn("bars of the background colour", run("still", "--help").stdout)
        self.assertNotIn("bars of the background colour", run("osd", "--help").stdout)

    def test_binary_output_onto_a_terminal_is_refused_unless_forced(self):
        import pty
        frame = self.path("card.ybr")
        self.check(run("still", sample("testcard_pal.tga"), "-o", frame), 0)
        cases = [
            (["still", sample("testcard_pal.tga"), "-o", "-"], 2, "-o - would write binary data onto the terminal"),
            (["osd", sample("menu.bmp"), "-o", "-"], 2, "add --force"),
            (["preview", frame, "-o", "-"], 2, "add --force"),
            (["osd", sample("menu.bmp"), "-o", "-", "--force"], 0, ""),
        ]
        for arguments, status, text in cases:
            with self.subTest(arguments=arguments):
                leader, follower = pty.openpty()
                shown = []

                def drain():
                    try:
                        while chunk := os.read(leader, 65536):
                            shown.append(chunk)
                    except OSError:  # the terminal closed
                        pass
                reader = threading.Thread(target=drain)
                reader.start()
                try:
                    result = subprocess.run([ARGS.tool, *arguments], stdout=follower, stderr=subprocess.PIPE,
                                            text=True, timeout=120)
                finally:
                    os.close(follower)
                    reader.join(timeout=30)
                    os.close(leader)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(text, result.stderr)
                # Refused, nothing reaches the terminal; forced, the whole buffer does.
                self.assertEqual(len(b"".join(shown)) > 100000, status == 0)

    def test_info_says_when_its_verdict_is_from_the_header_alone(self):
        # Above 4 megapixels and cut short: only decoding finds the damage.
        large = self.path("large.jpg")
        vips("gaussnoise", large, "2400", "1800")
        cut = self.write("cut.jpg", read(large)[:len(read(large)) // 2])
        header = run("info", cut)
        self.check(header, 0, "would convert to a 720 x 576 frame",
                   "from the header alone, not decoded (--decode checks the pixels too)")
        self.assertNotIn("status 0", header.stdout)
        self.check(run("info", "--decode", cut), 0, "pixels:      the JPEG picture cannot be decoded")
        self.check(run("still", cut, "-o", self.path("x.ybr")), 1, "cannot be decoded")

    def test_file_troubles_say_what_to_do(self):
        card = sample("testcard_pal.png")
        out = self.path("x.ybr")
        not_a_folder = self.write("plain", b"a file")
        svg = self.write("cut.svg", b'<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect')
        cases = [
            ({"TMPDIR": self.path("gone")}, [card],
             "cannot make the tool's folder: TMPDIR %s: No such file or directory (set TMPDIR to a folder you may "
             "write to)" % self.path("gone")),
            ({"TMPDIR": not_a_folder}, [card], "TMPDIR %s is not a folder (set TMPDIR" % not_a_folder),
            ({}, [svg], "the SVG picture cannot be decoded; it is damaged or cut short"),
            ({}, [self.path("missing.png")], "No such file or directory (check the name)"),
        ]
        for environment, inputs, text in cases:
            with self.subTest(environment=environment, inputs=inputs):
                result = subprocess.run([ARGS.tool, "still", *inputs, "-o", out], capture_output=True, text=True,
                                        timeout=120, env=dict(os.environ, **environment))
                self.check(result, 1, text)
        self.assertFalse(os.path.exists(out))

    def test_failed_writes_on_standard_output_and_of_a_preview(self):
        frame = self.path("x.ybr")
        with open("/dev/full", "w") as full:
            cases = [
                ["info", sample("menu.bmp")],
                ["still", "--help"],
                ["still", sample("testcard_pal.tga"), "-o", "-"],
                ["osd", sample("menu.bmp"), "-o", frame],
            ]
            for arguments in cases:
                with self.subTest(arguments=arguments):
                    result = subprocess.run([ARGS.tool, *arguments], stdout=full, stderr=subprocess.PIPE, text=True,
                                            timeout=120)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn("No space left on device", result.stderr)
        self.check(run("still", sample("testcard_pal.tga"), "-o", frame, "--preview", "/dev/full"), 1,
                   "the frame was written to %s, its preview was not: cannot write /dev/full" % frame)
        self.assertEqual(read(frame), read(self.path("x.ybr")))
        self.assertEqual(len(read(frame)), PAL_SIZE)


def test_groups():
    """The names of the test classes that hold tests, without "Test": the
    groups that CTest runs one by one."""
    loader = unittest.TestLoader()
    groups = []
    for name, value in sorted(globals().items()):
        if (isinstance(value, type) and issubclass(value, unittest.TestCase) and name.endswith("Test")
                and loader.getTestCaseNames(value)):
            groups.append(name[:-len("Test")])
    return groups


if __name__ == "__main__":
    if sys.argv[1:] == ["--list-groups"]:
        print("\n".join(test_groups()))
        sys.exit(0)
    parser = argparse.ArgumentParser()
    for option in ("--tool", "--library", "--make-picture", "--samples", "--fixtures"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    facts = json.loads(make_picture("facts"))
    PAL_SIZE, NTSC_SIZE = facts["pal_frame_bytes"], facts["ntsc_frame_bytes"]
    OSD_PALETTE_AT, OSD_FIELDS_AT = facts["osd_palette_at"], facts["osd_fields_at"]
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
