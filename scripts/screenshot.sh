#!/usr/bin/env bash
# Takes docs/screenshot.png: the real Marrowtune window, started under Xvfb
# with a fresh settings store, after "Load Sample/Example Files".
# Usage: scripts/screenshot.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--inside-xvfb" ]; then
  bash scripts/install-deps.sh
  build=${1:-build}
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j"$(nproc)" --target marrowtune
  exec xvfb-run -a -s "-screen 0 800x600x24 -dpi 96" bash "$0" --inside-xvfb "$build"
fi

build=$2
work=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
# A fresh user: the first start records the samples and shows the desktop folder.
export HOME=/home/you XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work"
"$build/marrowtune" &
pid=$!

window=$(xdotool search --sync --onlyvisible --name '^Marrowtune$' | head -n 1)
sleep 1
# "Load Sample/Example Files" sits at 4080..7920 x 3260..3665 twips: its centre
# at 96 dpi is (400, 231). The question that follows is answered No (Escape).
xdotool mousemove --window "$window" 400 231 click 1
sleep 1
xdotool key Escape
sleep 0.5
xdotool mousemove 0 0
sleep 0.5

eval "$(xdotool getwindowgeometry --shell "$window")"
ffmpeg -nostdin -hide_banner -loglevel error -y -f x11grab -draw_mouse 0 \
  -video_size "${WIDTH}x${HEIGHT}" -i "${DISPLAY}+${X},${Y}" -frames:v 1 docs/screenshot.png
echo "wrote docs/screenshot.png (${WIDTH}x${HEIGHT})"
