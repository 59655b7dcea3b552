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

# The packages every build needs; libvips-tools and imagemagick make the
# pictures that the tool's tests and benchmarks convert.
NUVUTILS_BUILD_PACKAGES=(cmake g++ ninja-build pkg-config libgtest-dev python3 libpng-dev libvips-dev libcli11-dev libimagequant-dev libvips-tools imagemagick)

# What the stages add to the build packages: the second compiler and its
# analyzer, the fuzzing runtime, the benchmark's peers.
NUVUTILS_CLANG_PACKAGES=(clang clang-tidy)
NUVUTILS_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
NUVUTILS_BENCH_PACKAGES=(libyuv-dev libswscale-dev)

# The cross compilers, Wine and a headless X server for the Windows stage;
# 32-bit Windows programs need Wine's i386 loader, so dpkg gets the i386
# architecture first.
ensure_windows_packages() {
    ensure_packages cmake ninja-build \
        g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-win32 g++-mingw-w64-i686 g++-mingw-w64-i686-win32 \
        wine wine64 xvfb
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
