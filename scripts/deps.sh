# Sourced by the build scripts: ensure_packages PKG... installs the Debian
# packages that are not there yet (apt-get update once per run).
ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg -s "$package" >/dev/null 2>&1; then
            missing+=("$package")
        fi
    done
    if [ "${#missing[@]}" -eq 0 ]; then
        return 0
    fi
    echo "installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    if [ -z "${NUVUTILS_APT_UPDATED:-}" ]; then
        $sudo apt-get update -q
        export NUVUTILS_APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# The one list of the Debian 12 packages that the project builds with, by part:
# the library needs only CMake and a C++ compiler (ninja-build is the scripts'
# generator); the nuvutils tool adds its image libraries, CLI11 and libseccomp; the tests
# add GoogleTest and Python, and libvips-tools and imagemagick, which make the
# pictures that the tool's tests and the benchmarks convert.
NUVUTILS_LIBRARY_PACKAGES=(cmake g++ ninja-build)
NUVUTILS_TOOL_PACKAGES=(pkg-config libpng-dev libvips-dev libtiff-dev libcli11-dev libimagequant-dev
    libseccomp-dev)
NUVUTILS_TEST_PACKAGES=(libgtest-dev python3 libvips-tools imagemagick)
# The Python package's stage: Debian's interpreter with venv and pip, the
# offline build backend (setuptools, wheel), the test runner, numpy and Pillow
# for the pictures, and libyuv, whose row converters the package swaps an
# array's channels with.
NUVUTILS_PYTHON_PACKAGES=(python3 python3-venv python3-pip python3-setuptools python3-wheel python3-pytest
    python3-numpy python3-pil libyuv0)
# What the stages build: everything.
NUVUTILS_BUILD_PACKAGES=("${NUVUTILS_LIBRARY_PACKAGES[@]}" "${NUVUTILS_TOOL_PACKAGES[@]}"
    "${NUVUTILS_TEST_PACKAGES[@]}")

# What the stages add to the build packages: the second compiler and its
# analyzer, the fuzzing runtime, the benchmark's peers.
NUVUTILS_CLANG_PACKAGES=(clang clang-tidy)
NUVUTILS_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
NUVUTILS_BENCH_PACKAGES=(libyuv-dev libswscale-dev)
# The formatter whose layout .clang-format describes.
NUVUTILS_FORMAT_PACKAGES=(clang-format)
# The WebAssembly package (web/): emscripten builds it, Node runs its tests
# and the page's in Chromium, beside the native library built with the
# library's packages and called from Python.
NUVUTILS_WEB_PACKAGES=(cmake g++ ninja-build python3 emscripten nodejs chromium)

# Node's package manager: Debian ships it apart from nodejs, other builds of
# nodejs bring their own (and conflict with Debian's).
ensure_npm() {
    if ! command -v npm >/dev/null 2>&1; then
        ensure_packages npm
    fi
}

# The 64-bit ARM stage: Debian's cross compiler and the target's C library,
# GoogleTest's sources to build for the target, and qemu-user to run it.
NUVUTILS_AARCH64_PACKAGES=(cmake ninja-build g++-aarch64-linux-gnu libc6-dev-arm64-cross googletest qemu-user)
# The WebAssembly stage: Debian's emscripten, GoogleTest's sources and Node.
NUVUTILS_WASM_PACKAGES=(cmake ninja-build emscripten googletest nodejs)

# The cross compilers, Wine and a headless X server for the Windows stage,
# and LLVM's tools, lld and clang for the import library of MSVC hosts;
# 32-bit Windows programs need Wine's i386 loader, so dpkg gets the i386
# architecture first.
ensure_windows_packages() {
    ensure_packages cmake ninja-build \
        g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-win32 g++-mingw-w64-i686 g++-mingw-w64-i686-win32 \
        wine wine64 xvfb llvm lld clang
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        local sudo=""
        if [ "$(id -u)" -ne 0 ]; then
            sudo="sudo"
        fi
        $sudo dpkg --add-architecture i386
        unset NUVUTILS_APT_UPDATED
    fi
    ensure_packages wine32:i386
}

# Run rather than sourced: bash scripts/deps.sh [library|tool|tests|all]...
# installs those parts' packages (all when none is named), and
# bash scripts/deps.sh --list PART... prints them instead.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    list_only=""
    if [ "${1:-}" = "--list" ]; then
        list_only=1
        shift
    fi
    packages=()
    for part in "${@:-all}"; do
        case $part in
            library) packages+=("${NUVUTILS_LIBRARY_PACKAGES[@]}") ;;
            tool) packages+=("${NUVUTILS_TOOL_PACKAGES[@]}") ;;
            tests) packages+=("${NUVUTILS_TEST_PACKAGES[@]}") ;;
            python) packages+=("${NUVUTILS_PYTHON_PACKAGES[@]}") ;;
            all) packages+=("${NUVUTILS_BUILD_PACKAGES[@]}") ;;
            *)
                echo "usage: bash scripts/deps.sh [--list] [library|tool|tests|python|all]..." >&2
                exit 2
                ;;
        esac
    done
    if [ -n "$list_only" ]; then
        echo "${packages[*]}"
    else
        ensure_packages "${packages[@]}"
    fi
fi
