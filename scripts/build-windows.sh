#!/usr/bin/env bash
# Builds Marrowtune for Windows x86-64 on Debian 12 with Debian's own tools:
# MinGW-w64, Qt 6.4.2 for MinGW (the prebuilt copy in ../shared/winsdk, or
# built from Debian's qt6-base source), FFmpeg 5.1 from Debian's ffmpeg
# source, NSIS. Qt and FFmpeg are kept in a cache outside the work tree
# ($MARROWTUNE_WIN_CACHE, default ~/.cache/marrowtune-win).
# Usage (as root): scripts/build-windows.sh [build-dir] [extra cmake arguments...]
#   build-dir defaults to build-win.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win}
shift || true
cache=${MARROWTUNE_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/marrowtune-win}
mkdir -p "$cache"

step() { echo "build-windows: $*" >&2; }
timed() {  # timed WHAT COMMAND...: runs it and says how long it took
  local what=$1 t=$SECONDS; shift
  "$@"
  step "$what took $((SECONDS - t)) s"
}

# The Linux side makes the sample clips and the icons, so it needs the
# project's own build dependencies too.
bash scripts/install-deps.sh
packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix ninja-build nsis wine wine64 zip xvfb
          dpkg-dev nasm libz-mingw-w64-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

qt=$(timed "Qt" bash scripts/windows/qt.sh "$cache")
# The product's FFmpeg, and the tests' own ffmpeg.exe and ffprobe.exe (never
# shipped) that make and check their audio under Wine.
ffmpeg_folders=$(timed "FFmpeg" bash scripts/windows/ffmpeg.sh "$cache" product tools)
ffmpeg=$(sed -n 1p <<<"$ffmpeg_folders")
test_tools=$(sed -n 2p <<<"$ffmpeg_folders")

# Wine runs the carried encoder once at configure time (its version for the
# About box) and the tests; a prefix of its own keeps it away from the user's.
export WINEPREFIX=${WINEPREFIX:-$cache/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
timed "configure" "$qt/qt-win/bin/qt-cmake" -G Ninja -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DMARROWTUNE_FFMPEG="$ffmpeg/ffmpeg.exe" -DMARROWTUNE_LIBAV_ROOT="$ffmpeg/shared" \
  -DMARROWTUNE_TEST_TOOLS="$test_tools" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/scripts/windows/wine-run.sh" "$@"
timed "build" cmake --build "$build" -j"$(nproc)"
timed "packages" cmake --build "$build" --target marrowtune_windows_packages
step "made $(cd "$build" && ls marrowtune-*-win64*)"
