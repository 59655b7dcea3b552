"""Progress reports, and calls from many threads at once."""
import struct
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import nuvutils
from PIL import Image

from conftest import photo, targa_file


def _truncated_targa():
    """Top row first, so that the rows before the missing ones are reported."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 720, 576, 24, 0x20)
    return header + bytes(720 * 3 * 300)


@pytest.mark.parametrize("video", ["pal", "ntsc"])
def test_progress_rises_to_100(photo_rgb, video):
    seen = []
    nuvutils.still(photo_rgb, video=video, progress=seen.append)
    assert len(seen) > 10
    assert seen == sorted(seen) and seen[-1] == 100 and all(0 <= p <= 100 for p in seen)


def test_progress_off_without_a_callback(photo_rgb):
    seen = []
    nuvutils.still(photo_rgb, progress=seen.append)
    count = len(seen)
    nuvutils.still(photo_rgb)
    assert len(seen) == count


def test_callback_exception_raised_after_the_call(photo_rgb):
    calls = []

    def fail(percent):
        calls.append(percent)
        raise KeyError("from the callback")

    with pytest.raises(KeyError, match="from the callback"):
        nuvutils.still(photo_rgb, progress=fail)
    assert len(calls) == 1, "the callback is not called again after it raised"
    # The conversion itself ran to its end: the library is free for the next.
    assert nuvutils.still(photo_rgb) == nuvutils.still(photo_rgb.copy())


def test_callback_exception_with_a_failing_call():
    def fail(percent):
        raise KeyError("from the callback")

    with pytest.raises(nuvutils.InvalidPicture) as raised:
        nuvutils.still(_truncated_targa(), progress=fail)
    assert isinstance(raised.value.__context__, KeyError)


def test_callback_may_convert():
    """A callback that calls the package itself, as a host might."""
    inner = []

    def convert(percent):
        if percent == 100 and not inner:
            inner.append(nuvutils.osd((np.zeros((2, 16), np.uint8), [(9, 9, 9)])))

    nuvutils.still(photo(40, 30), progress=convert)
    assert len(inner) == 1


def _jobs():
    """Conversions of every kind, failing ones among them: (name, call)."""
    pictures = [photo(100 + 37 * i, 80 + 11 * i, channels=3 + i % 2, seed=i) for i in range(4)]
    indices = np.arange(64 * 8, dtype=np.uint8).reshape(8, 64) % 16
    palette = [(i * 16, 255 - i * 16, i * 7) for i in range(16)]
    jobs = [("still %d %s" % (i, video), lambda p=p, v=video: nuvutils.still(p, video=v, anti_flicker=v == "ntsc"))
            for i, p in enumerate(pictures) for video in ("pal", "ntsc")]
    jobs += [("osd", lambda: nuvutils.osd((indices, palette), levels=[i % 5 for i in range(16)]))]
    jobs += [("bad depth", lambda: nuvutils.still(b"\0\0\x02" + bytes(13) + b"\x08\x20" + bytes(16))),
             ("bad header", lambda: nuvutils.still(b"\0\x05\x02" + bytes(15))),
             ("rows cut short", lambda: nuvutils.still(_truncated_targa())),
             ("bad width", lambda: nuvutils.osd((indices[:, :24], palette)))]
    return jobs


def _outcome(call):
    try:
        return call()
    except nuvutils.NuvUtilsError as error:
        return (type(error), error.status, error.message)


def test_eight_threads_give_the_bytes_of_one():
    jobs = _jobs()
    alone = {name: _outcome(call) for name, call in jobs}
    progress = {}

    def run(worker):
        mine = []
        results = []
        for round_ in range(6):
            for name, call in jobs[worker % len(jobs):] + jobs[:worker % len(jobs)]:
                results.append((name, _outcome(call)))
            results.append(("progress", nuvutils.still(photo(50, 40), progress=mine.append)))
        progress[worker] = mine
        return results

    with ThreadPoolExecutor(8) as pool:
        everything = list(pool.map(run, range(8)))
    for results in everything:
        for name, outcome in results:
            if name != "progress":
                assert outcome == alone[name], name
    # Each thread heard its own conversions only: six runs of 0 to 100.
    for mine in progress.values():
        assert mine.count(100) == 6
        runs = [run for run in np.split(np.array(mine), np.flatnonzero(np.diff(mine) < 0) + 1)]
        assert len(runs) == 6 and all(list(r) == sorted(r) for r in runs)


def test_another_thread_runs_during_a_conversion():
    """ctypes lets go of the interpreter during the call: a long conversion
    (the filter over a large image) leaves another thread free to count."""
    big = targa_file(Image.fromarray(photo(3000, 2000)))
    ticks = []
    done = threading.Event()

    def tick():
        while not done.is_set():
            ticks.append(time.perf_counter())
            time.sleep(0.0002)

    counter = threading.Thread(target=tick)
    counter.start()
    try:
        time.sleep(0.01)
        start = time.perf_counter()
        nuvutils.still(big, anti_flicker=True)
        end = time.perf_counter()
    finally:
        done.set()
        counter.join()
    during = [t for t in ticks if start < t < end]
    assert end - start > 0.005, "the conversion was too short to tell"
    assert len(during) >= 5, "the other thread ran %d times in %.1f ms" % (len(during), 1000 * (end - start))
