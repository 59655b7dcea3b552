"""Runs conversions on the native shared library through ctypes, for the
package's tests to compare with. Reads a JSON request on standard input:

    {"library": "path/libnuvUtils.so",
     "cases": [{"kind": "still", "input": PATH, "outputSize": N, "antiFlicker": 0|1, "output": PATH},
               {"kind": "osd", "input": PATH, "levels": [16 ints] | null, "output": PATH}]}

and prints one result per case: {"status", "text", "progress"}, the output
file written on success. "text" is the error text after a failure: the line of
the error box that the library writes to standard error when it shows one,
else what nuvUtilsPrintErr gives.
"""
import ctypes
import json
import os
import sys
import tempfile

OSD_BUFFER_LIMIT = 84 + (1 << 19) // 4
ERROR_BOX_PREFIX = "Error: "

request = json.load(sys.stdin)
lib = ctypes.CDLL(request["library"])
lib.nuvUtilsPrintErr.argtypes = [ctypes.c_char_p, ctypes.c_int32]
lib.nuvUtilsPrintErr.restype = ctypes.c_int16
lib.nuvUtilsTga2YbrBuff.argtypes = [ctypes.c_char_p, ctypes.c_int32, ctypes.c_char_p, ctypes.c_int32,
                                    ctypes.c_int32]
lib.nuvUtilsTga2YbrBuff.restype = ctypes.c_int16
lib.nuvUtilsBmp2OsdBuff.argtypes = [ctypes.c_char_p, ctypes.c_int32, ctypes.c_char_p, ctypes.c_int32,
                                    ctypes.POINTER(ctypes.c_int32), ctypes.POINTER(ctypes.c_int32 * 16)]
lib.nuvUtilsBmp2OsdBuff.restype = ctypes.c_int16
PROGRESS = ctypes.CFUNCTYPE(None, ctypes.c_int32)
lib.SetProgressCallback.argtypes = [PROGRESS]
lib.SetProgressCallback.restype = None

progress = []
callback = PROGRESS(progress.append)
lib.SetProgressCallback(callback)


def error_text():
    text = ctypes.create_string_buffer(1000)
    lib.nuvUtilsPrintErr(text, 999)
    return text.value.decode("latin-1")


def with_stderr_captured(call):
    """Runs call() with file descriptor 2 going to a file; returns its result
    and what was written there."""
    sys.stderr.flush()
    saved = os.dup(2)
    with tempfile.TemporaryFile() as capture:
        os.dup2(capture.fileno(), 2)
        try:
            result = call()
        finally:
            os.dup2(saved, 2)
            os.close(saved)
        capture.seek(0)
        return result, capture.read().decode("latin-1")


def convert(case):
    with open(case["input"], "rb") as f:
        data = f.read()
    if case["kind"] == "still":
        size = case["outputSize"]
        image = ctypes.create_string_buffer(data, len(data))
        output = ctypes.create_string_buffer(max(size, 1))
        status, errors = with_stderr_captured(
            lambda: lib.nuvUtilsTga2YbrBuff(image, len(data), output, size, case["antiFlicker"]))
        result_bytes = output.raw[:size]
    else:
        output = ctypes.create_string_buffer(OSD_BUFFER_LIMIT)
        length = ctypes.c_int32(0)
        levels = None
        if case["levels"] is not None:
            levels = ctypes.pointer((ctypes.c_int32 * 16)(*case["levels"]))
        status, errors = with_stderr_captured(
            lambda: lib.nuvUtilsBmp2OsdBuff(data, len(data), output, OSD_BUFFER_LIMIT, ctypes.byref(length),
                                            levels))
        result_bytes = output.raw[:length.value]
    text = ""
    if status != 0:
        box = [line for line in errors.splitlines() if line.startswith(ERROR_BOX_PREFIX)]
        if box:
            text = box[0][len(ERROR_BOX_PREFIX):]
        elif not (case["kind"] == "osd" and status == -1):
            text = error_text()
    else:
        with open(case["output"], "wb") as f:
            f.write(result_bytes)
    return {"status": status, "text": text}


results = []
for case in request["cases"]:
    del progress[:]
    result = convert(case)
    result["progress"] = list(progress)
    results.append(result)
json.dump(results, sys.stdout)
