"""How much the Python package adds to the library's own conversions.

    python3 python/bench/still_bench.py [--quick] [--rounds N]

Contenders, on one 720 x 576 photo-like picture (the frame's size: the
library's direct path, its fastest, where any overhead shows most):
  - the C call: nuvUtilsTga2YbrBuff through ctypes on the Targa bytes, into
    an output buffer made once, as a C host calls it;
  - still(targa_bytes): the same bytes through the package;
  - still(array): the same pixels as a numpy RGB array, which the package
    swaps into a Targa image first, with libyuv's row converters where the
    system has them, and again with numpy's copies, as where it has not;
  - still(Pillow image) and osd(bitmap bytes) against their C calls.
Every contender's output is checked against the C call's before timing.
Rounds run the contenders in turn, each a batch of calls, in an order that
turns from round to round; the medians and their ratios to the C call are
printed with the targets (still(targa_bytes) within 10 %, still(array)
within 3 x). --quick runs a few rounds to check that everything runs and
judges no time.
"""
import argparse
import ctypes
import io
import statistics
import sys
import time

import numpy as np
from PIL import Image

import nuvutils

WIDTH, HEIGHT = 720, 576
FRAME_SIZE = 622080


def photo():
    rng = np.random.default_rng(7)
    y, x = np.mgrid[0:HEIGHT, 0:WIDTH]
    base = np.stack([x * 255 // WIDTH, y * 255 // HEIGHT, (x ^ y) & 255], axis=-1)
    return np.clip(base + rng.integers(-16, 17, base.shape), 0, 255).astype(np.uint8)


def encoded(picture, kind, **options):
    stream = io.BytesIO()
    picture.save(stream, kind, **options)
    return stream.getvalue()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="a few short rounds, no verdicts")
    parser.add_argument("--rounds", type=int, default=60)
    arguments = parser.parse_args()
    rounds = 3 if arguments.quick else arguments.rounds

    library = ctypes.CDLL(nuvutils.library_path)
    library.nuvUtilsTga2YbrBuff.argtypes = [ctypes.c_char_p, ctypes.c_int32, ctypes.c_char_p,
                                            ctypes.c_int32, ctypes.c_int32]
    library.nuvUtilsBmp2OsdBuff.argtypes = [ctypes.c_char_p, ctypes.c_int32, ctypes.c_char_p,
                                            ctypes.c_int32, ctypes.POINTER(ctypes.c_int32), ctypes.c_void_p]
    rgb = photo()
    image = Image.fromarray(rgb)
    targa = encoded(image, "TGA", orientation=1, compression=None)
    menu = image.quantize(16)
    bitmap = encoded(Image.fromarray(np.asarray(menu) % 2 * 255).convert("1"), "BMP")
    frame = ctypes.create_string_buffer(FRAME_SIZE)
    overlay = ctypes.create_string_buffer(nuvutils.osd(bitmap).__len__())
    written = ctypes.c_int32()

    def c_still():
        return library.nuvUtilsTga2YbrBuff(targa, len(targa), frame, FRAME_SIZE, 0)

    def c_osd():
        return library.nuvUtilsBmp2OsdBuff(bitmap, len(bitmap), overlay, len(overlay), ctypes.byref(written), None)

    def numpy_swapping():
        """still(array) with numpy swapping the channels, as where libyuv is missing."""
        swapper = nuvutils._targa.row_swapper
        nuvutils._targa.row_swapper = None
        try:
            return nuvutils.still(rgb)
        finally:
            nuvutils._targa.row_swapper = swapper

    nuvutils.still(rgb)  # libyuv is looked for at the first array
    array_name = "still(array)" + (", libyuv" if nuvutils._targa.row_swapper else ", numpy")
    contenders = {
        "C call, Targa bytes": c_still,
        "still(targa_bytes)": lambda: nuvutils.still(targa),
        array_name: lambda: nuvutils.still(rgb),
        "still(array), numpy": numpy_swapping,
        "still(Pillow image)": lambda: nuvutils.still(image),
        "C call, 1-bit bitmap": c_osd,
        "osd(bitmap_bytes)": lambda: nuvutils.osd(bitmap),
    }
    assert c_still() == 0 and c_osd() == 0
    for name in ("still(targa_bytes)", array_name, "still(array), numpy", "still(Pillow image)"):
        assert contenders[name]() == frame.raw, name + " differs from the C call"
    assert contenders["osd(bitmap_bytes)"]() == overlay.raw, "osd differs from the C call"

    # Calls per batch: about 5 ms of each.
    batch = {}
    for name, call in contenders.items():
        call()
        start = time.perf_counter()
        call()
        batch[name] = max(1, int(0.005 / max(time.perf_counter() - start, 1e-7)))
    times = {name: [] for name in contenders}
    names = list(contenders)
    for round_ in range(rounds):
        for name in names[round_ % len(names):] + names[:round_ % len(names)]:
            call, count = contenders[name], batch[name]
            start = time.perf_counter()
            for _ in range(count):
                call()
            times[name].append((time.perf_counter() - start) / count)
    median = {name: statistics.median(values) for name, values in times.items()}

    print("nuvutils %s on %s, %d rounds, 720x576 picture" % (nuvutils.__version__, nuvutils.library_path, rounds))
    for name in names:
        reference = "C call, 1-bit bitmap" if name.startswith(("osd", "C call, 1")) else "C call, Targa bytes"
        print("  %-24s %8.1f us  %5.2f x the C call" % (name, median[name] * 1e6, median[name] / median[reference]))
    targets = [("still(targa_bytes)", 1.10, "within 10 %"), (array_name, 3.0, "within 3 x")]
    for name, limit, wording in targets:
        ratio = median[name] / median["C call, Targa bytes"]
        verdict = "not judged (--quick)" if arguments.quick else ("met" if ratio <= limit else "NOT met")
        print("  target %s %s: %.2f, %s" % (name, wording, ratio, verdict))
    return 0


if __name__ == "__main__":
    sys.exit(main())
