#!/usr/bin/env bash
# Installs a Release build, shared and static library, into a scratch prefix
# and builds every example host against the installed tree: through the CMake
# package and through pkg-config, each with the shared and with the static
# library, the static ones from C alone. Runs every build and the installed
# tool. Then configures, builds and installs the library as a machine with
# only a compiler and CMake would, the other parts' packages hidden.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/deps.sh
ensure_packages "${NUVUTILS_BUILD_PACKAGES[@]}"
# The Release build that the benchmark stage uses too.
build=build/release
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVUTILS_WARNINGS_AS_ERRORS=ON -DNUVUTILS_BUILD_TESTS=OFF \
    -DNUVUTILS_BUILD_STATIC=ON
cmake --build "$build" -j "$(nproc)"
cmake --install "$build" --prefix "$prefix/usr"
lib="$prefix/usr/lib"

# needs_no_nuvutils_so PROGRAM: the static library is inside it.
needs_no_nuvutils_so() {
    if readelf -d "$1" | grep -q 'NEEDED.*libnuvUtils'; then
        echo "$1 needs libnuvUtils.so, though it was linked against the static library"
        return 1
    fi
}

examples=(still_from_memory still_file_to_file osd_overlay)

# run_examples DIR [ENV...]: runs every example built in DIR, each in a folder
# of its own (two of them write files there).
run_examples() {
    local dir=$1 example
    shift
    for example in "${examples[@]}"; do
        mkdir -p "$dir/$example-work"
        (cd "$dir/$example-work" && env "$@" "$dir/$example")
    done
}

echo "--- examples through find_package(nuvUtils), shared library"
cmake -S examples -B "$prefix/example-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix/usr" -DCMAKE_BUILD_TYPE=Release
cmake --build "$prefix/example-cmake"
# CMake links them with the library's folder as their run path.
run_examples "$prefix/example-cmake"

echo "--- examples through find_package(nuvUtils), static library, C only"
cmake -S examples -B "$prefix/example-cmake-static" -G Ninja -DCMAKE_PREFIX_PATH="$prefix/usr" \
    -DCMAKE_BUILD_TYPE=Release -DNUVUTILS_EXAMPLE_STATIC=ON
cmake --build "$prefix/example-cmake-static"
for example in "${examples[@]}"; do
    needs_no_nuvutils_so "$prefix/example-cmake-static/$example"
done
run_examples "$prefix/example-cmake-static"

export PKG_CONFIG_PATH="$lib/pkgconfig"
echo "--- examples through pkg-config, shared library"
mkdir -p "$prefix/example-pc" "$prefix/example-pc-static"
for example in "${examples[@]}"; do
    # shellcheck disable=SC2046
    cc -std=c99 -Wall -Wextra -Werror "examples/$example.c" $(pkg-config --cflags --libs nuvUtils) \
        -o "$prefix/example-pc/$example"
done
run_examples "$prefix/example-pc" LD_LIBRARY_PATH="$lib"

echo "--- examples through pkg-config --static, fully static programs"
for example in "${examples[@]}"; do
    # shellcheck disable=SC2046
    cc -std=c99 -Wall -Wextra -Werror -static "examples/$example.c" \
        $(pkg-config --static --cflags --libs nuvUtils) -o "$prefix/example-pc-static/$example"
    needs_no_nuvutils_so "$prefix/example-pc-static/$example"
done
run_examples "$prefix/example-pc-static"
unset PKG_CONFIG_PATH

echo "--- installed tool"
"$prefix/usr/bin/nuvutils" --version --verbose
# A release holds none of the hooks that make a test build's decoder misbehave.
if grep -q NUVUTILS_TEST_DECODER_FAULT "$prefix/usr/bin/nuvutils"; then
    echo "the installed nuvutils has the test builds' decoder-fault hook"
    exit 1
fi
"$prefix/usr/bin/nuvutils" -q still samples/testcard_pal.png -o "$prefix/card.ybr"
test "$(stat -c %s "$prefix/card.ybr")" -eq 622080
# The README's first Install commands on a machine with only a compiler and
# CMake: every package of the tool and the tests hidden from CMake (no prefix
# under / or /usr searched, pkg-config given an empty folder), the default
# configure must leave both parts out and the library must build and install.
echo "--- library alone, the tool's and the tests' packages hidden"
bare=build/library-alone
rm -rf "$bare"
mkdir -p "$prefix/no-pkgconfig"
PKG_CONFIG_LIBDIR="$prefix/no-pkgconfig" cmake -S . -B "$bare" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_IGNORE_PREFIX_PATH="/;/usr" -DNUVUTILS_BUILD_STATIC=ON | tee "$prefix/library-alone.log"
grep -q '^-- nuvutils tool: left out, missing' "$prefix/library-alone.log"
grep -q '^-- test suite: left out, missing GoogleTest' "$prefix/library-alone.log"
cmake --build "$bare" -j "$(nproc)"
cmake --install "$bare" --prefix "$prefix/alone" >/dev/null
test -f "$prefix/alone/lib/libnuvUtils.so.1" && test -f "$prefix/alone/lib/libnuvUtils.a"
test -f "$prefix/alone/include/nuvUtils.h" && test ! -e "$prefix/alone/bin/nuvutils"
cmake -S examples -B "$prefix/example-alone" -DCMAKE_PREFIX_PATH="$prefix/alone" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$prefix/example-alone" >/dev/null
run_examples "$prefix/example-alone" >/dev/null 2>&1
echo "install and examples: ok"
