#!/usr/bin/env bash
# Every tracked C and C++ file laid out as .clang-format says: prints each
# place that differs and fails. To lay the tree out so:
#   git ls-files -z '*.c' '*.cc' '*.cpp' '*.h' '*.inl' | xargs -0 clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages "${NUVUTILS_FORMAT_PACKAGES[@]}"
git ls-files -z '*.c' '*.cc' '*.cpp' '*.h' '*.inl' | xargs -0 clang-format --dry-run --Werror
