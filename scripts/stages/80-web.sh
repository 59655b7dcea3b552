#!/usr/bin/env bash
# The WebAssembly package in web/: installed from its lockfile, built with
# emscripten, its declarations checked, its tests run in Node against the
# native library built here, the page's in headless Chromium, and one round
# of its speed benchmark (the times are printed, not judged).
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/deps.sh
ensure_packages "${NUVUTILS_WEB_PACKAGES[@]}"
ensure_npm
native=build/web-native
cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVUTILS_BUILD_TOOL=OFF -DNUVUTILS_BUILD_TESTS=OFF
cmake --build "$native" -j "$(nproc)" --target nuvUtils
export NUVUTILS_NATIVE_LIBRARY="$PWD/$native/libnuvUtils.so"
cd web
npm ci --no-audit --no-fund
npm run build
npm run check-types
npm test
npm run test:browser
npm run bench -- --rounds 5
