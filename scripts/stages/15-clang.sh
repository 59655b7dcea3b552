#!/usr/bin/env bash
# The library, the tool and the test suite built once more with clang, warnings
# as errors, and run by CTest. A second compiler warns about what GCC lets
# through (unused constants and private members, hidden virtual overloads,
# constants that change in a conversion), and the code must build
# warning-free with both.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/deps.sh
ensure_packages "${NUVUTILS_BUILD_PACKAGES[@]}" "${NUVUTILS_CLANG_PACKAGES[@]}"
build=build/clang
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DNUVUTILS_WARNINGS_AS_ERRORS=ON -DNUVUTILS_BUILD_STATIC=ON
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure
