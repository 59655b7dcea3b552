#!/usr/bin/env bash
# The library and its test suite built for WebAssembly with Debian's
# emscripten, GoogleTest built from its sources, and run by CTest under Node:
# once with the scalar kernels alone and once with the SIMD128 level, which
# the suite holds against the scalar reference over every colour. The tests
# that need what WebAssembly under Node lacks (file modes and limits, other
# users, FIFOs, shared objects) skip there and say why.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/deps.sh
ensure_packages "${NUVUTILS_WASM_PACKAGES[@]}"
# Debian's emscripten runs its JavaScript tools with the Node modules that
# Debian installs there.
export NODE_PATH=/usr/share/nodejs
# Threads need every object built with -pthread, and workers started before
# main: a thread asked for later would wait for the event loop, which a join
# on the main thread never returns to. The programs read and write the real
# files through Node. The emulator that emcmake sets makes Node 20 exit at
# once; the generated loader's fetch of the .wasm fails under Node's own.
node_flags="-pthread -sPTHREAD_POOL_SIZE=10 -sNODERAWFS=1 -sINITIAL_MEMORY=512MB -sEXIT_RUNTIME=1"
for level in scalar simd128; do
    build=build/wasm-$level
    compile_flags="-pthread"
    if [ "$level" = simd128 ]; then
        compile_flags="$compile_flags -msimd128"
    fi
    emcmake cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS="$compile_flags" -DCMAKE_CXX_FLAGS="$compile_flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$node_flags" \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node);--no-experimental-fetch" \
        -DNUVUTILS_WARNINGS_AS_ERRORS=ON -DNUVUTILS_BUILD_TESTS=ON -DNUVUTILS_GTEST_SOURCE_DIR=/usr/src/googletest
    cmake --build "$build" -j "$(nproc)"
    ctest --test-dir "$build" -j "$(nproc)" --output-on-failure
done
# The SIMD128 build offers the level and its kernels are its own.
node --no-experimental-fetch build/wasm-simd128/tests/nuvutils_tests.js --gtest_color=no \
    --gtest_filter='Levels/RowKernelLevel.EveryColourAt3And4BytesPerPixel/WasmSimd128' | grep -q '^\[  PASSED  \] 1 test'
