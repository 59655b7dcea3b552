#!/usr/bin/env bash
# The Windows DLL, 64- and 32-bit, cross-built with mingw-w64. Each DLL must
# export exactly the eight plain names and import nothing but system DLLs.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/deps.sh

ensure_packages cmake ninja-build \
    g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-win32 g++-mingw-w64-i686 g++-mingw-w64-i686-win32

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
        -DNUVUTILS_BUILD_TESTS=OFF -DNUVUTILS_WARNINGS_AS_ERRORS=ON
    cmake --build "$build" -j "$(nproc)"
}

build_dll mingw-w64-x86_64 build/windows-x64
build_dll mingw-w64-i686 build/windows-x86
check_dll x86_64-w64-mingw32-objdump build/windows-x64/nuvUtils.dll
check_dll i686-w64-mingw32-objdump build/windows-x86/nuvUtils.dll
