#!/usr/bin/env bash
# Installs a Release build into a scratch prefix and builds the example host
# against the installed tree twice, through the CMake package and through
# pkg-config, and runs both builds and the installed tool.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/deps.sh
ensure_packages "${NUVUTILS_BUILD_PACKAGES[@]}"
build=build/install
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVUTILS_WARNINGS_AS_ERRORS=ON -DNUVUTILS_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
cmake --install "$build" --prefix "$prefix/usr"

echo "--- example through find_package(nuvUtils)"
cmake -S examples -B "$prefix/example-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix/usr" -DCMAKE_BUILD_TYPE=Release
cmake --build "$prefix/example-cmake"
"$prefix/example-cmake/still_from_memory"

echo "--- example through pkg-config"
export PKG_CONFIG_PATH="$prefix/usr/lib/pkgconfig"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror examples/still_from_memory.c $(pkg-config --cflags --libs nuvUtils) \
    -o "$prefix/still_from_memory_pc"
LD_LIBRARY_PATH="$prefix/usr/lib" "$prefix/still_from_memory_pc"

echo "--- installed tool"
"$prefix/usr/bin/nuvutils" --version
"$prefix/usr/bin/nuvutils" -q still samples/testcard_pal.png -o "$prefix/card.ybr"
test "$(stat -c %s "$prefix/card.ybr")" -eq 622080
echo "install and examples: ok"
