#!/usr/bin/env bash
# Takes the README's pictures from the real window as a user sees it: the
# program installed from its Debian package (samples under /usr/share), a
# fresh user whose output folder is in the home folder, under Xvfb.
#   docs/screenshot.png       after "Load Sample/Example Files"
#   docs/screenshot-join.png  a join of twelve chapters in progress
# Usage (as root): scripts/screenshot.sh [build-dir]
# The package is installed for the pictures and removed again afterwards
# unless it was installed before.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--inside-xvfb" ]; then
  bash scripts/install-deps.sh
  build=${1:-build}
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr -DMARROWTUNE_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target marrowtune marrowtune-probe marrowtune_data marrowtune_icon_pngs
  (cd "$build" && cpack -G DEB >/dev/null)
  deb=$(ls -t "$build"/marrowtune_*.deb | head -n 1)
  installed_before=0
  dpkg-query -W -f='${Status}' marrowtune 2>/dev/null | grep -q "install ok installed" && installed_before=1
  dpkg -i "$deb" >/dev/null
  status=0
  xvfb-run -a -s "-screen 0 800x600x24 -dpi 96" bash "$0" --inside-xvfb || status=$?
  [ "$installed_before" = 1 ] || dpkg -r marrowtune >/dev/null
  exit $status
fi

work=$(mktemp -d)
home=/home/you
made_home=0
if [ ! -e "$home" ]; then
  mkdir -p "$home" && made_home=1
fi
cleanup() {
  kill "${pid:-}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
  if [ "$made_home" = 1 ]; then rm -rf "$home"; fi
}
trap cleanup EXIT

# A fresh user with a Music folder and no desktop folder: the output folder
# starts as the home folder; the user types ~/Music/Joined.
export HOME=$home XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work"
mkdir -p "$home/Music/Joined" "$home/Music/The Long Walk"
for n in $(seq -w 1 12); do
  ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=$((200 + 20 * 10#$n)):duration=150" \
    -ac 2 -c:a aac -b:a 128k "$home/Music/The Long Walk/Chapter $n.aac"
done

shot() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  ffmpeg -nostdin -hide_banner -loglevel error -y -f x11grab -draw_mouse 0 \
    -video_size "${WIDTH}x${HEIGHT}" -i "${DISPLAY}+${X},${Y}" -frames:v 1 "$1"
  echo "wrote $1 (${WIDTH}x${HEIGHT})"
}
start() {
  marrowtune "$@" &
  pid=$!
  window=$(xdotool search --sync --onlyvisible --name '^Marrowtune$' | head -n 1)
  sleep 1
}
# Points of the form in twips at 96 dpi (15 twips a pixel); the form (5700
# twips high) fills the window below the menu bar.
click() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --window "$window" $(($1 / 15)) $((HEIGHT - 5700 / 15 + $2 / 15)) click 1
}

# 1. The samples. "Load Sample/Example Files": 4080..7920 x 3260..3665 twips;
# the question that follows is answered No (Escape).
start
click 6000 3462
sleep 1
xdotool key Escape
# The output folder as typed: select the field's text (Text1 inside Frame3) and type.
click 3000 4290
xdotool key ctrl+a type --delay 20 "~/Music/Joined"
xdotool mousemove 0 0
sleep 0.5
shot docs/screenshot.png
kill "$pid"; wait "$pid" 2>/dev/null || true

# 2. A join in progress: the chapters given at start-up, then "Start Joining"
# (120..7920 x 4650..5055 twips). Chapters alike are copied in a blink, so
# this join re-encodes (Output > Always re-encode) to be seen at work.
printf 'Reencode=True\n' >> "$XDG_CONFIG_HOME/marrowtune/marrowtune.ini"
start "$home/Music/The Long Walk"
click 4020 4852
sleep 8
xdotool mousemove 0 0
shot docs/screenshot-join.png
