#!/usr/bin/env bash
# The Python package, installed as hosts install it, each time in a fresh
# virtual environment that sees Debian's numpy, Pillow and pytest, and with no
# package index (pip --no-build-isolation, Debian's setuptools and wheel):
#   - from the checkout, pip install ./python, the library found through
#     NUVUTILS_LIBRARY;
#   - the wheel that the CMake option NUVUTILS_BUILD_PYTHON makes, with the
#     library inside;
#   - cmake --install into the environment's prefix.
# Each imports, runs the tests; the first also runs the example and a short
# round of the benchmark.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/deps.sh
ensure_packages "${NUVUTILS_LIBRARY_PACKAGES[@]}" "${NUVUTILS_PYTHON_PACKAGES[@]}"
# Debian's interpreter, whose packages the environments see.
python=/usr/bin/python3
build=build/python
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVUTILS_WARNINGS_AS_ERRORS=ON \
    -DNUVUTILS_BUILD_TOOL=OFF -DNUVUTILS_BUILD_TESTS=OFF -DNUVUTILS_BUILD_PYTHON=ON \
    -DPython3_EXECUTABLE="$python"
# The library and the package are all that this stage needs of the build.
cmake --build "$build" -j "$(nproc)" --target nuvutils_python
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# fresh_environment NAME: a new virtual environment, its python printed.
fresh_environment() {
    "$python" -m venv --system-site-packages "$scratch/$1"
    echo "$scratch/$1/bin/python"
}

# check_environment PYTHON WHERE: nuvutils imports from that environment,
# with the library from WHERE, and its tests pass. pytest runs from the
# checkout's root, where no nuvutils folder shadows the installed one, and
# writes no cache into the checkout.
check_environment() {
    local venv_python=$1 where=$2
    "$venv_python" -c "import nuvutils"
    "$venv_python" - "$where" <<'CHECK'
import os, sys
import nuvutils
prefix = os.path.realpath(sys.prefix)
assert os.path.realpath(nuvutils.__file__).startswith(prefix), nuvutils.__file__
expected = os.path.realpath(sys.argv[1])
assert os.path.realpath(nuvutils.library_path).startswith(expected), (nuvutils.library_path, expected)
print("nuvutils", nuvutils.__version__, "from", nuvutils.__file__, "on", nuvutils.library_path)
CHECK
    "$venv_python" -m pytest -q -p no:cacheprovider python/tests
}

echo "--- pip install --no-build-isolation ./python, NUVUTILS_LIBRARY"
venv_python=$(fresh_environment checkout)
"$venv_python" -m pip install --quiet --no-build-isolation --no-index ./python
export NUVUTILS_LIBRARY="$PWD/$build/libnuvUtils.so.1"
check_environment "$venv_python" "$NUVUTILS_LIBRARY"
"$venv_python" examples/python/still_and_overlay.py --out "$scratch/example"
test "$(stat -c %s "$scratch/example/photo.ybr")" -eq 622080
"$venv_python" python/bench/still_bench.py --quick
unset NUVUTILS_LIBRARY

echo "--- the wheel with the library inside"
venv_python=$(fresh_environment wheel)
"$venv_python" -m pip install --quiet --no-index "$build"/python/dist/nuvutils-*.whl
check_environment "$venv_python" "$scratch/wheel/lib"

echo "--- cmake --install into an environment's prefix"
venv_python=$(fresh_environment installed)
cmake --install "$build" --prefix "$scratch/installed" >/dev/null
check_environment "$venv_python" "$scratch/installed/lib"
test -f "$scratch/installed/lib/libnuvUtils.so.1"
echo "python: ok"
