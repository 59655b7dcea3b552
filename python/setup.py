"""The wheel is pure Python, unless it carries the library (nuvutils/_native,
put there by the CMake option NUVUTILS_BUILD_PYTHON): then it is tagged for
the platform that library was built for. Everything else is in pyproject.toml."""
from pathlib import Path

from setuptools import setup

NATIVE = Path(__file__).resolve().parent / "nuvutils" / "_native"
commands = {}
if any(NATIVE.glob("*nuvUtils*")):
    from wheel.bdist_wheel import bdist_wheel

    class PlatformWheel(bdist_wheel):
        """Any Python 3 on this platform: the package itself stays ctypes only."""

        def finalize_options(self):
            super().finalize_options()
            self.root_is_pure = False

        def get_tag(self):
            return ("py3", "none", super().get_tag()[2])

    commands["bdist_wheel"] = PlatformWheel
setup(cmdclass=commands)
