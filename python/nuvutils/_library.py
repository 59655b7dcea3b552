"""Finds and loads the nuvUtils shared library and declares its exports.

The library is looked for in this order, the first that loads wins:

1. the path in the environment variable ``NUVUTILS_LIBRARY``;
2. the copy shipped inside this package (``nuvutils/_native``), present when
   the package was built with the library;
3. the system: ``ctypes.util.find_library`` (the loader's search path), then
   the ``lib`` folder of the prefix this package is installed under and of
   Python's own prefixes.

When none loads, importing the package raises one ``ImportError`` that lists
every place tried and how to fix it.
"""
from __future__ import annotations

import ctypes
import ctypes.util
import os
import sys
from pathlib import Path
from typing import List, Tuple

ENVIRONMENT_VARIABLE = "NUVUTILS_LIBRARY"

if os.name == "nt":
    LIBRARY_FILE = "nuvUtils.dll"
    # The exports and the progress callback are __stdcall; on 64-bit Windows
    # that is the one convention anyway.
    _Loader = ctypes.WinDLL
    _CallbackType = ctypes.WINFUNCTYPE
else:
    LIBRARY_FILE = "libnuvUtils.so.1"
    _Loader = ctypes.CDLL
    _CallbackType = ctypes.CFUNCTYPE

PROGRESS_CALLBACK = _CallbackType(None, ctypes.c_int32)

_PACKAGE_FOLDER = Path(__file__).resolve().parent


def _prefix_candidates() -> List[Path]:
    """The lib folders of the prefix holding this package and of Python's prefixes."""
    prefixes: List[Path] = []
    # <prefix>/lib/pythonX.Y/site-packages/nuvutils: the library installed
    # beside it lies in <prefix>/lib.
    for parent in _PACKAGE_FOLDER.parents:
        if parent.name in ("lib", "lib64"):
            prefixes.append(parent.parent)
            break
    prefixes += [Path(sys.prefix), Path(sys.base_prefix)]
    folders: List[Path] = []
    for prefix in prefixes:
        for lib in (("bin", "lib") if os.name == "nt" else ("lib", "lib64")):
            folder = prefix / lib
            if folder not in folders:
                folders.append(folder)
    return [folder / LIBRARY_FILE for folder in folders]


def _candidates() -> List[Tuple[str, str]]:
    """(where it came from, what to load) in the order they are tried."""
    found: List[Tuple[str, str]] = []
    from_environment = os.environ.get(ENVIRONMENT_VARIABLE)
    if from_environment:
        # An explicit choice is the only one: a wrong path must not be
        # covered up by some other copy.
        return [(ENVIRONMENT_VARIABLE, from_environment)]
    found.append(("packaged copy", str(_PACKAGE_FOLDER / "_native" / LIBRARY_FILE)))
    system = ctypes.util.find_library("nuvUtils")
    if system:
        found.append(("system search path", system))
    for path in _prefix_candidates():
        found.append(("install prefix", str(path)))
    return found


def load() -> Tuple[ctypes.CDLL, str]:
    """Loads the library and declares its exports; ImportError when none loads."""
    tried: List[str] = []
    for origin, path in _candidates():
        is_plain_name = os.sep not in path and "/" not in path
        if not is_plain_name and not os.path.exists(path):
            tried.append("%s: %s (not there)" % (origin, path))
            continue
        try:
            library = _Loader(path)
        except OSError as error:
            tried.append("%s: %s (%s)" % (origin, path, error))
            continue
        try:
            _declare(library)
        except AttributeError as error:
            tried.append("%s: %s (not the nuvUtils library: %s)" % (origin, path, error))
            continue
        return library, _loaded_path(library, path)
    raise ImportError(
        "nuvutils: the nuvUtils library (%s) was not found. Looked for:\n  %s\n"
        "Install the library (cmake --install), point %s at the file, or build the "
        "package with the library inside (CMake option NUVUTILS_BUILD_PYTHON)."
        % (LIBRARY_FILE, "\n  ".join(tried), ENVIRONMENT_VARIABLE))


class _DlInfo(ctypes.Structure):
    _fields_ = [("dli_fname", ctypes.c_char_p), ("dli_fbase", ctypes.c_void_p),
                ("dli_sname", ctypes.c_char_p), ("dli_saddr", ctypes.c_void_p)]


def _loaded_path(library: ctypes.CDLL, path: str) -> str:
    """The file the loader opened: find_library gives only a bare name."""
    if os.name != "nt" and "/" not in path:
        try:
            dladdr = ctypes.CDLL(None).dladdr
        except AttributeError:
            return path
        dladdr.argtypes = [ctypes.c_void_p, ctypes.POINTER(_DlInfo)]
        info = _DlInfo()
        address = ctypes.cast(library.nuvUtilsPrintErr, ctypes.c_void_p)
        if dladdr(address, ctypes.byref(info)) and info.dli_fname:
            return os.fsdecode(info.dli_fname)
        return path
    return os.path.abspath(path)


def _declare(library: ctypes.CDLL) -> None:
    """The exports' prototypes, as include/nuvUtils.h declares them."""
    i16, i32, u32, ptr = ctypes.c_int16, ctypes.c_int32, ctypes.c_uint32, ctypes.c_void_p
    prototypes = {
        "nuvUtilsPrintErr": (i16, [ptr, i32]),
        "SetProgressCallback": (None, [PROGRESS_CALLBACK]),
        "nuvUtilsFileLen": (i32, [ctypes.c_char_p]),
        "nuvUtilsFileToBuff": (i16, [ctypes.c_char_p, ptr, i32]),
        "nuvUtilsBuffToFile": (i16, [ctypes.c_char_p, ptr, u32]),
        "nuvUtilsBmp2OsdBuff": (i16, [ptr, i32, ptr, i32, ctypes.POINTER(i32), ptr]),
        "nuvUtilsTga2YbrBuff": (i16, [ptr, i32, ptr, i32, i32]),
        "nuvUtilsTga2Ybr": (i16, [ctypes.c_char_p, ctypes.c_char_p, i32, i32]),
    }
    for name, (result, arguments) in prototypes.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments
