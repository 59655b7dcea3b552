"""End-to-end tests of the nuvutils tool: each test runs the binary as a user
would and checks its exit status, its messages and the bytes it writes."""
import argparse
import ctypes
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

ARGS = None

PAL_SIZE = 622080
NTSC_SIZE = 518400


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


def luma(frame, x, y):
    return frame[(y // 16) * 11520 + (x // 4) * 64 + (y % 16) * 4 + (x % 4)]


def chroma(frame, x, y):
    """(Cb, Cr) of pixel (x, y)."""
    height = 576 if len(frame) == PAL_SIZE else 480
    cb = 720 * height + (y // 32) * 11520 + (x // 4) * 64 + ((y % 32) // 2) * 4 + ((x // 2) % 2)
    return frame[cb], frame[cb + 2]


def mean_difference(a, b):
    assert len(a) == len(b)
    return sum(abs(x - y) for x, y in zip(a, b)) / len(a)


def targa(width, height, depth, pixels=None, image_type=2, descriptor=0x20):
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, image_type, 0, 0, 0, 0, 0, width, height, depth, descriptor)
    if pixels is None:
        pixels = bytes((i * 7) & 255 for i in range(width * height * (depth // 8)))
    return header + pixels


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
            (["still", self.path("missing.png"), "-o", self.path("x.ybr")], ["missing.png", "cannot open"]),
            (["still", truncated, "-o", self.path("x.ybr")], ["cut.png", "png"]),
            (["still", text, "-o", self.path("x.ybr")], ["notes.txt", "not in a known format"]),
            (["osd", text, "-o", self.path("x.osd")], ["notes.txt", "not in a known format"]),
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

    def test_bottom_up_targa_and_top_down_png_of_one_card_agree(self):
        self.assertEqual(self.convert(sample("testcard_pal.tga")), self.convert(sample("testcard_pal.png")))

    def test_library_failures_exit_1_with_the_library_text(self):
        # Uncompressed true-colour Targa images that the library refuses reach it unchanged.
        cases = [
            (targa(32, 32, 8), [], "-2", "BytesPerPixel < 2 or > 4"),
            (targa(32, 32, 24)[:100], [], "-1", "Still image error"),
            (targa(720, 576, 16), ["--anti-flicker"], "-1", "anti-flicker filter takes 24- and 32-bit images only"),
        ]
        for data, options, status, text in cases:
            with self.subTest(text=text):
                source = self.write("bad.tga", data)
                self.check(run("still", source, "-o", self.path("bad.ybr"), *options), 1, "bad.tga", status, text)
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
        self.check(result, 1, "1 of 4 pictures failed", "broken.tga", "Still image error")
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
        self.assertEqual(len(osd), 84 + 720 * 576 // 4)
        self.assertEqual(osd[:20], b" " * 12 + struct.pack("<HHHH", 576, 720, 0, 1))

    def test_palette_png_keeps_indices_and_turns_alpha_into_levels(self):
        # menu.png carries the palette of menu.bmp with alpha 0, 128, 255, 255, 255, 255, 64, 191, 255...
        levels = "4,2,0,0,0,0,3,1,0,0,0,0,0,0,0,0"
        self.assertEqual(self.convert(sample("menu.png")), self.convert(sample("menu.bmp"), "--levels", levels))

    def test_levels_option_overrides_alpha(self):
        opaque = self.convert(sample("menu.png"), "--levels", ",".join(["0"] * 16))
        self.assertEqual(opaque, self.convert(sample("menu.bmp")))

    def test_rgba_png_of_few_colours(self):
        osd = self.convert(fixture("overlay_rgba.png"))
        self.assertEqual(len(osd), 84 + 64 * 32 // 4)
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
                   "200 x 150", "multiple of 16", "--pad")
        self.assertEqual(len(self.convert(fixture("gradient.png"), "--quantize", "--pad")), 84 + 208 * 150 // 4)
        card = self.convert(sample("testcard_pal.png"), "--quantize")
        self.assertEqual(len(card), 84 + 720 * 576 // 4)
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
        self.assertEqual(len(osd), 84 + 208 * 152 // 4)
        self.assertEqual(struct.unpack("<HH", osd[12:16]), (152, 208))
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
        bmp = bytearray(read(sample("menu.bmp")))
        wide = bytearray(bmp)
        struct.pack_into("<i", wide, 18, 712)
        deep = bytearray(bmp)
        struct.pack_into("<H", deep, 28, 8)
        # An 8-bit bitmap is a picture for the decoder, which finds the pixels missing.
        for data, text in [(wide, "Width must be a multiple of 16"), (deep, "insufficient image data")]:
            with self.subTest(text=text):
                self.check(run("osd", self.write("bad.bmp", bytes(data)), "-o", self.path("bad.osd")), 1, text)
                self.assertFalse(os.path.exists(self.path("bad.osd")))


class PreviewTest(ToolTest):
    def test_still_preview_looks_like_the_card(self):
        frame = self.path("card.ybr")
        preview = self.path("card.png")
        self.check(run("still", sample("testcard_pal.tga"), "-o", frame, "--preview", preview), 0)
        width, height, channels, shown = read_png(preview)
        _, _, _, original = read_png(sample("testcard_pal.png"))
        self.assertEqual((width, height, channels), (720, 576, 3))
        error = sum(abs(a - b) for a, b in zip(shown, original)) / len(original)
        self.assertLess(error, 6.0)
        # Inside a colour bar, away from edges, the colour comes back closely.
        for x, y, colour in [(80, 100, (191, 191, 191)), (560, 100, (0, 0, 191)), (400, 100, (191, 0, 191))]:
            pixel = shown[(y * 720 + x) * 3:(y * 720 + x) * 3 + 3]
            for got, want in zip(pixel, colour):
                self.assertLessEqual(abs(got - want), 8, (x, y, tuple(pixel)))

    def test_still_round_trip_through_preview(self):
        frame = self.path("card.ybr")
        self.check(run("still", sample("testcard_ntsc.tga"), "-o", frame, "--format", "ntsc"), 0)
        self.check(run("preview", frame, "-o", self.path("card.png")), 0, "still frame")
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
        upright = write_png(self.path("upright.png"), 320, 240, 3, pixels)
        upright_jpeg = self.path("upright.jpg")
        convert(upright, "-quality", "100", upright_jpeg)
        for orientation, turn in [(2, ["-flop"]), (3, ["-rotate", "180"]), (5, ["-transpose"]),
                                  (6, ["-rotate", "-90"]), (8, ["-rotate", "90"])]:
            stored = self.path("stored.jpg")
            convert(upright, *turn, "-quality", "100", stored)
            tagged = self.write("tagged.jpg", with_orientation(read(stored), orientation))
            for scale in ("lanczos", "nearest"):
                with self.subTest(orientation=orientation, scale=scale):
                    expected = self.frame(upright_jpeg, "--scale", scale)
                    self.assertLess(mean_difference(self.frame(tagged, "--scale", scale), expected), 0.5)
                    self.assertGreater(mean_difference(self.frame(stored, "--scale", scale), expected), 5)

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
        cases = [("cut.jpg", jpeg[:len(jpeg) // 2], "Premature end"), ("cut.png", png[:len(png) // 2], "png"),
                 ("broken.png", bytes(crc_broken), "png"),
                 ("cut.tga", run_length[:len(run_length) // 2], "unable to read image data")]
        for name, data, reason in cases:
            for scale in ("lanczos", "nearest"):
                with self.subTest(name=name, scale=scale):
                    out = self.path("broken.ybr")
                    self.check(run("still", self.write(name, data), "-o", out, "--scale", scale), 1, name, reason)
                    self.assertFalse(os.path.exists(out))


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
        result = run("info", deep, sample("testcard_ntsc.tga"))
        self.check(result, 0, "status -2: Error: BytesPerPixel < 2 or > 4 not supported", "resized from 720 x 480")
        self.assertEqual(read(deep), targa(16, 16, 8))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("--tool", "--library", "--samples", "--fixtures"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
