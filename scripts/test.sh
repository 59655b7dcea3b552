#!/usr/bin/env bash
# Builds and runs every test: each stage in scripts/stages, in order. Installs
# what it needs first. Stops at the first failing stage.
set -euo pipefail
cd "$(dirname "$0")/.."
for stage in scripts/stages/*.sh; do
    echo "=== ${stage##*/}"
    bash "$stage"
done
echo "=== all stages passed"
