#!/usr/bin/env bash
# Installs a Release build, shared and static library, into a scratch prefix
# and builds the example host against the installed tree: through the CMake
# package and through pkg-config, each with the shared and with the static
# library, the static ones from C alone. Runs every build and the installed
# tool.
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

echo "--- example through find_package(nuvUtils), shared library"
cmake -S examples -B "$prefix/example-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix/usr" -DCMAKE_BUILD_TYPE=Release
cmake --build "$prefix/example-cmake"
"$prefix/example-cmake/still_from_memory"

echo "--- example through find_package(nuvUtils), static library, C only"
cmake -S examples -B "$prefix/example-cmake-static" -G Ninja -DCMAKE_PREFIX_PATH="$prefix/usr" \
    -DCMAKE_BUILD_TYPE=Release -DNUVUTILS_EXAMPLE_STATIC=ON
cmake --build "$prefix/example-cmake-static"
needs_no_nuvutils_so "$prefix/example-cmake-static/still_from_memory"
"$prefix/example-cmake-static/still_from_memory"

export PKG_CONFIG_PATH="$lib/pkgconfig"
echo "--- example through pkg-config, shared library"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror examples/still_from_memory.c $(pkg-config --cflags --libs nuvUtils) \
    -o "$prefix/still_from_memory_pc"
LD_LIBRARY_PATH="$lib" "$prefix/still_from_memory_pc"

echo "--- example through pkg-config --static, fully static program"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror -static examples/still_from_memory.c $(pkg-config --static --cflags --libs nuvUtils) \
    -o "$prefix/still_from_memory_pc_static"
needs_no_nuvutils_so "$prefix/still_from_memory_pc_static"
"$prefix/still_from_memory_pc_static"

echo "--- installed tool"
"$prefix/usr/bin/nuvutils" --version
"$prefix/usr/bin/nuvutils" -q still samples/testcard_pal.png -o "$prefix/card.ybr"
test "$(stat -c %s "$prefix/card.ybr")" -eq 622080
echo "install and examples: ok"
