"""Where the package finds the library, and what it says when it does not."""
import ctypes.util
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import nuvutils

HEADER = Path(__file__).resolve().parents[2] / "include" / "nuvUtils.h"
PACKAGE = Path(nuvutils.__file__).resolve().parent


def _import_in_child(pythonpath, library=None):
    environment = {key: value for key, value in os.environ.items() if key != "NUVUTILS_LIBRARY"}
    environment["PYTHONPATH"] = str(pythonpath)
    if library is not None:
        environment["NUVUTILS_LIBRARY"] = str(library)
    return subprocess.run([sys.executable, "-c", "import nuvutils; print(nuvutils.library_path)"],
                          env=environment, capture_output=True, text=True, cwd=str(pythonpath))


def _package_copy(tmp_path, with_library):
    shutil.copytree(PACKAGE, tmp_path / "nuvutils", ignore=shutil.ignore_patterns("_native", "__pycache__"))
    if with_library:
        (tmp_path / "nuvutils" / "_native").mkdir()
        shutil.copy(nuvutils.library_path, tmp_path / "nuvutils" / "_native" / Path(nuvutils.library_path).name)
    return tmp_path


def test_version_and_library_path():
    version = ".".join(re.search(r"#define NUVUTILS_VERSION_%s +(\d+)" % part, HEADER.read_text()).group(1)
                       for part in ("MAJOR", "MINOR", "PATCH"))
    assert nuvutils.__version__ == version
    assert os.path.isfile(nuvutils.library_path)


def test_packaged_copy_is_found(tmp_path):
    folder = _package_copy(tmp_path, with_library=True)
    child = _import_in_child(folder)
    assert child.returncode == 0, child.stderr
    loaded = Path(child.stdout.strip())
    assert loaded.parent == folder / "nuvutils" / "_native"


def test_the_variable_wins_over_the_packaged_copy(tmp_path):
    folder = _package_copy(tmp_path, with_library=True)
    child = _import_in_child(folder, library=nuvutils.library_path)
    assert child.returncode == 0, child.stderr
    assert child.stdout.strip() == os.path.abspath(nuvutils.library_path)


def test_the_prefix_the_package_is_installed_under(tmp_path):
    if ctypes.util.find_library("nuvUtils"):
        pytest.skip("the system has a nuvUtils library, which comes first")
    site = tmp_path / "lib" / "python3" / "site-packages"
    _package_copy(site, with_library=False)
    shutil.copy(nuvutils.library_path, tmp_path / "lib" / "libnuvUtils.so.1")
    child = _import_in_child(site)
    assert child.returncode == 0, child.stderr
    assert child.stdout.strip() == str(tmp_path / "lib" / "libnuvUtils.so.1")


def test_one_message_when_the_library_is_missing(tmp_path):
    folder = _package_copy(tmp_path / "package", with_library=False)
    for library, reason in ((tmp_path / "missing.so", "not there"), (HEADER, "invalid ELF header")):
        child = _import_in_child(folder, library=library)
        assert child.returncode != 0
        last_line = [line for line in child.stderr.splitlines() if line.startswith("ImportError")]
        assert last_line == ["ImportError: nuvutils: the nuvUtils library (libnuvUtils.so.1) was not found. "
                             "Looked for:"], child.stderr
        assert "NUVUTILS_LIBRARY: %s (" % library in child.stderr and reason in child.stderr
        assert "NUVUTILS_BUILD_PYTHON" in child.stderr
        # The variable names the one file to use: no other copy stands in.
        assert "packaged copy" not in child.stderr and "install prefix" not in child.stderr
