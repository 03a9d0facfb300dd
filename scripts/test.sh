#!/usr/bin/env bash
# Installs what is needed, builds Marrowtune with its tests and runs them all.
# Usage: scripts/test.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${1:-build}
shift || true
# Tests on explicitly: scripts/run.sh configures the same folder without them.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARROWTUNE_BUILD_TESTS=ON "$@"
cmake --build "$build" -j"$(nproc)"
t=$SECONDS
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$(nproc)"
echo "test.sh: the tests took $((SECONDS - t)) s on $(nproc) cores"
