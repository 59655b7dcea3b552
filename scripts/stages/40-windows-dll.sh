#!/usr/bin/env bash
# The Windows DLL, 64- and 32-bit, cross-built with mingw-w64. Each DLL must
# export exactly the eight plain names and import nothing but system DLLs, and
# the host programs must pass every comparison under Wine: one loads the DLL by
# name, the other is linked against its import library. The static archive
# carries no exports, and the example, a C program linked against it, runs.
# Wine runs headless on a private X server, in a fresh prefix, and every run
# has a time limit, so nothing can wait for a user.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/deps.sh

ensure_windows_packages

root=$PWD
expected_exports="SetProgressCallback
nuvUtilsBmp2OsdBuff
nuvUtilsBuffToFile
nuvUtilsFileLen
nuvUtilsFileToBuff
nuvUtilsPrintErr
nuvUtilsTga2Ybr
nuvUtilsTga2YbrBuff"
# What a DLL may import: the system's own DLLs.
system_dlls="kernel32.dll msvcrt.dll user32.dll"

# check_dll OBJDUMP DLL
check_dll() {
    local objdump=$1 dll=$2 headers exports imports name
    headers=$("$objdump" -p "$dll")
    exports=$(printf '%s\n' "$headers" |
        sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
    if [ "$exports" != "$expected_exports" ]; then
        echo "$dll: exports differ from the eight plain names:"
        diff <(printf '%s\n' "$expected_exports") <(printf '%s\n' "$exports") || true
        return 1
    fi
    imports=$(printf '%s\n' "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
    for name in $imports; do
        if ! printf '%s\n' $system_dlls | grep -qx "$name"; then
            echo "$dll: imports $name, which is not a system DLL"
            return 1
        fi
    done
    echo "$dll: exports the eight plain names; imports $(echo $imports)"
}

build_dll() {
    local toolchain=$1 build=$2
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$toolchain.cmake" \
        -DNUVUTILS_BUILD_TESTS=OFF -DNUVUTILS_WARNINGS_AS_ERRORS=ON -DNUVUTILS_BUILD_STATIC=ON
    cmake --build "$build" -j "$(nproc)"
}

# check_static_archive OBJDUMP ARCHIVE: a program linking the archive must not
# export the library's entry points, so no object may carry export directives.
check_static_archive() {
    local objdump=$1 archive=$2
    if "$objdump" -s -j .drectve "$archive" 2>/dev/null | grep -qi 'export'; then
        echo "$archive: carries export directives"
        return 1
    fi
    echo "$archive: no export directives"
}

build_dll mingw-w64-x86_64 build/windows-x64
build_dll mingw-w64-i686 build/windows-x86
check_dll x86_64-w64-mingw32-objdump build/windows-x64/nuvUtils.dll
check_dll i686-w64-mingw32-objdump build/windows-x86/nuvUtils.dll
check_static_archive x86_64-w64-mingw32-objdump build/windows-x64/libnuvUtils_static.a
check_static_archive i686-w64-mingw32-objdump build/windows-x86/libnuvUtils_static.a

wine_dir=$root/build/wine
rm -rf "$wine_dir"
mkdir -p "$wine_dir"
export WINEPREFIX=$wine_dir/prefix
export WINEDEBUG=-all
# No Mono or Gecko: their install dialogs would wait for a user.
export WINEDLLOVERRIDES="mscoree,mshtml="

# A private X server, so that the library's error box really comes up (the
# host program answers it); started here and stopped here by its process id.
xvfb_pid=""
cleanup() {
    timeout 30 wineserver -k >/dev/null 2>&1 || true
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$wine_dir/display" >"$wine_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$wine_dir/display" ] && break
    sleep 0.1
done
if [ ! -s "$wine_dir/display" ]; then
    echo "Xvfb did not start:"
    cat "$wine_dir/xvfb.log"
    exit 1
fi
export DISPLAY=":$(cat "$wine_dir/display")"

timeout --kill-after=10 180 wineboot --init >"$wine_dir/wineboot.log" 2>&1
timeout --kill-after=10 60 wineserver -w

# run_hosts BUILD: the program that loads the DLL by name, then the one linked
# against the import library.
run_hosts() {
    local build=$root/$1
    mkdir -p "$build/host-work"
    echo "host program under Wine: $1"
    timeout --kill-after=10 120 wine "$build/tests/windows_host/nuvutils_host.exe" \
        "$build/nuvUtils.dll" "$root/tests/fixtures/host" "$build/host-work"
    timeout --kill-after=10 60 wine "$build/nuvutils_link_check.exe"
}
run_hosts build/windows-x64
run_hosts build/windows-x86

# run_static_example BUILD TOOLCHAIN TRIPLET: the example, a C program, linked
# against the installed static archive through the CMake package, which brings
# the C++ runtime and user32 along; run with the compiler's runtime DLLs found.
run_static_example() {
    local build=$root/$1 toolchain=$2 triplet=$3 prefix runtime
    prefix=$build/static-install
    rm -rf "$prefix"
    cmake --install "$build" --prefix "$prefix" >/dev/null
    cmake -S examples -B "$build/static-example" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$toolchain.cmake" \
        -DnuvUtils_DIR="$prefix/lib/cmake/nuvUtils" -DNUVUTILS_EXAMPLE_STATIC=ON >/dev/null
    cmake --build "$build/static-example"
    runtime=$(dirname "$("$triplet-g++-win32" -print-file-name=libstdc++-6.dll)")
    echo "static example under Wine: $1"
    WINEPATH=$(winepath -w "$runtime") timeout --kill-after=10 60 wine "$build/static-example/still_from_memory.exe"
}
run_static_example build/windows-x64 mingw-w64-x86_64 x86_64-w64-mingw32
run_static_example build/windows-x86 mingw-w64-i686 i686-w64-mingw32
