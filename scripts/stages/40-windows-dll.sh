#!/usr/bin/env bash
# The Windows DLL, 64- and 32-bit, cross-built with mingw-w64. Each DLL must
# export exactly the eight plain names and import nothing but system DLLs, and
# the host programs must pass every comparison under Wine: one loads the DLL by
# name, the other is linked against its import library. The static archive
# carries no exports, and the examples, C programs linked against it, run.
# The MSVC import library nuvUtils.lib (made with LLVM's dlltool) must name
# the eight exports, decorated as the header declares them and imported by
# the plain names, and a host compiled for the MSVC target and linked with
# lld-link against it must run under Wine; the cross install must carry it
# and the module definition.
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
# check_msvc_import_library LIB DECORATE: the import library's symbols are
# those of the eight exports as a program compiled against nuvUtils.h refers
# to them (DECORATE names the 32-bit form: _name@bytes), each marked to be
# imported by its plain name from nuvUtils.dll.
check_msvc_import_library() {
    local lib=$1 decorate=$2 expected symbols types name
    expected=$(printf '%s\n' "$expected_exports" | while read -r name; do
        if [ "$decorate" = 32 ]; then
            grep -o "^ *$name@[0-9]*\$" src/nuvUtils.def | sed 's/^ */_/'
        else
            echo "$name"
        fi
    done | sort)
    symbols=$(llvm-nm "$lib" | sed -n 's/^[0-9a-f]* T //p' | grep -v '^__imp_' | sort)
    if [ "$symbols" != "$expected" ]; then
        echo "$lib: symbols differ from the eight exports:"
        diff <(printf '%s\n' "$expected") <(printf '%s\n' "$symbols") || true
        return 1
    fi
    # The import name: "undecorate" drops the _ and @bytes, "name" keeps it.
    types=$(llvm-readobj "$lib" | sed -n 's/^Name type: //p' | sort | uniq -c | sed 's/^ *//')
    if [ "$types" != "8 $([ "$decorate" = 32 ] && echo undecorate || echo name)" ]; then
        echo "$lib: import name types are $types"
        return 1
    fi
    # Every member is named after the DLL it imports from.
    if llvm-readobj "$lib" | sed -n 's/^File: //p' | grep -qv '\(^\|(\)nuvUtils\.dll)\{0,1\}$'; then
        echo "$lib: imports from another DLL than nuvUtils.dll"
        return 1
    fi
    echo "$lib: the eight exports ($(echo $symbols | cut -d' ' -f1) ...), imported by their plain names"
}

# build_msvc_host BUILD TARGET MACHINE: tests/windows_host/msvc_link_check.c
# for the MSVC target, linked with lld-link against nuvUtils.lib, beside the
# DLL; it must import exactly the eight plain names from nuvUtils.dll.
build_msvc_host() {
    local build=$1 target=$2 machine=$3 imports
    clang --target="$target" -ffreestanding -O1 -Wall -Wextra -Werror -Iinclude \
        -c tests/windows_host/msvc_link_check.c -o "$build/msvc_link_check.obj"
    lld-link /nologo /nodefaultlib /entry:HostMain /subsystem:console "/machine:$machine" \
        "/out:$build/msvc_link_check.exe" "$build/msvc_link_check.obj" "$build/nuvUtils.lib"
    imports=$(llvm-objdump -p "$build/msvc_link_check.exe" |
        sed -n '/DLL Name: nuvUtils.dll/,/^$/s/^ *[0-9]\{1,\} *//p' | sort)
    if [ "$imports" != "$expected_exports" ] ||
        [ "$(llvm-objdump -p "$build/msvc_link_check.exe" | grep -c 'DLL Name:')" -ne 1 ]; then
        echo "$build/msvc_link_check.exe: imports differ from the eight plain names of nuvUtils.dll"
        llvm-objdump -p "$build/msvc_link_check.exe" | sed -n '/DLL Name/,/^$/p'
        return 1
    fi
    echo "$build/msvc_link_check.exe: linked with lld-link, imports the eight plain names"
}

# docs/windows.md shows examples/windows_load_library.c whole.
if ! diff <(sed -n '/^```c$/,/^```$/p' docs/windows.md | sed '1d;$d') examples/windows_load_library.c; then
    echo "docs/windows.md: its LoadLibrary host differs from examples/windows_load_library.c"
    exit 1
fi
check_msvc_import_library build/windows-x64/nuvUtils.lib 64
check_msvc_import_library build/windows-x86/nuvUtils.lib 32
build_msvc_host build/windows-x64 x86_64-pc-windows-msvc x64
build_msvc_host build/windows-x86 i686-pc-windows-msvc x86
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
    echo "MSVC-form host under Wine: $1"
    (cd "$build/host-work" && timeout --kill-after=10 60 wine "$build/msvc_link_check.exe")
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
    for example in still_from_memory still_file_to_file osd_overlay; do
        echo "static example under Wine: $1 $example"
        mkdir -p "$build/static-example/$example-work"
        (cd "$build/static-example/$example-work" && WINEPATH=$(winepath -w "$runtime") \
            timeout --kill-after=10 60 wine "$build/static-example/$example.exe")
    done
    # The host that loads the DLL itself, on the picture the example wrote.
    echo "host loading the DLL with LoadLibraryA under Wine: $1"
    (cd "$build/static-example/still_file_to_file-work" &&
        WINEPATH="$(winepath -w "$runtime");$(winepath -w "$build")" timeout --kill-after=10 60 \
            wine "$build/static-example/windows_load_library.exe" example.tga loaded.ybr &&
        test "$(stat -c %s loaded.ybr)" -eq 622080 && cmp loaded.ybr example.ybr)
    # A host with a C runtime linked against nuvUtils.lib: GNU ld reads the
    # import library in MSVC's form too.
    mkdir -p "$build/msvc-lib-example"
    "$triplet-gcc-win32" -std=c99 -Wall -Wextra -Werror -Iinclude examples/still_file_to_file.c \
        "$build/nuvUtils.lib" -o "$build/msvc-lib-example/still_file_to_file.exe"
    echo "example linked against nuvUtils.lib under Wine: $1"
    (cd "$build/msvc-lib-example" && WINEPATH="$(winepath -w "$runtime");$(winepath -w "$build")" \
        timeout --kill-after=10 60 wine "$build/msvc-lib-example/still_file_to_file.exe")
    # What the cross install gives hosts besides: the DLL, both import
    # libraries and the module definition.
    for file in bin/nuvUtils.dll lib/nuvUtils.dll.a lib/nuvUtils.lib lib/nuvUtils.def include/nuvUtils.h; do
        if [ ! -f "$prefix/$file" ]; then
            echo "$prefix: $file not installed"
            return 1
        fi
    done
    cmp "$prefix/lib/nuvUtils.lib" "$build/nuvUtils.lib"
    echo "cross install of $1: nuvUtils.dll, nuvUtils.dll.a, nuvUtils.lib, nuvUtils.def"
}
run_static_example build/windows-x64 mingw-w64-x86_64 x86_64-w64-mingw32
run_static_example build/windows-x86 mingw-w64-i686 i686-w64-mingw32
