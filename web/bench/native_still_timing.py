"""Times the native library's still conversion for the package's benchmark:
loads the shared object, reads the Targa image once, then answers each line N
on standard input with the seconds that N conversions into a PAL frame took.

    python3 native_still_timing.py LIBRARY IMAGE
"""
import ctypes
import sys
import time

lib = ctypes.CDLL(sys.argv[1])
lib.nuvUtilsTga2YbrBuff.argtypes = [ctypes.c_char_p, ctypes.c_int32, ctypes.c_char_p, ctypes.c_int32,
                                    ctypes.c_int32]
lib.nuvUtilsTga2YbrBuff.restype = ctypes.c_int16
with open(sys.argv[2], "rb") as f:
    data = f.read()
image = ctypes.create_string_buffer(data, len(data))
frame = ctypes.create_string_buffer(622080)
for line in sys.stdin:
    count = int(line)
    start = time.perf_counter()
    for _ in range(count):
        if lib.nuvUtilsTga2YbrBuff(image, len(data), frame, 622080, 0) != 0:
            sys.exit("the native conversion failed")
    print(time.perf_counter() - start, flush=True)
