#!/usr/bin/env bash
# Installs what is needed, builds Marrowtune and starts it (under Xvfb when
# there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARROWTUNE_BUILD_TESTS=OFF
cmake --build build -j"$(nproc)" --target marrowtune
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a ./build/marrowtune "$@"
fi
exec ./build/marrowtune "$@"
