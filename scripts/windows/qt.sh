#!/usr/bin/env bash
# Qt 6.4.2 for Windows x86-64 (MinGW-w64): unpacked from the prebuilt copy in
# ../shared/winsdk when it is there and its checksum is right, otherwise built
# from Debian's own qt6-base source package with the same recipe (about an
# hour on two cores). Either way it is kept in the cache.
# Usage: scripts/windows/qt.sh CACHE-DIR   (prints the folder holding qt-win/)
set -euo pipefail
cd "$(dirname "$0")/../.."
cache=$1
suite=bookworm
here=$PWD/scripts/windows
# CI keeps the prebuilt copy beside the project; MARROWTUNE_WINSDK names another place.
sdk=${MARROWTUNE_WINSDK:-$(cd .. && pwd)/shared/winsdk}
tarball=qt-6.4.2-mingw-w64-x86_64.tar.xz
sha256=f6912218089f9f908a297d22704408d3c66a86b325da63aaabf2813081a89078
out=$cache/qt-6.4.2-mingw-w64

if [ -x "$out/qt-win/bin/qt-cmake" ]; then
  echo "$out"
  exit 0
fi
rm -rf "$out"
mkdir -p "$out"
start=$SECONDS

if [ -f "$sdk/$tarball" ]; then
  if ! echo "$sha256  $sdk/$tarball" | sha256sum -c --quiet; then
    echo "qt.sh: $sdk/$tarball does not have the expected checksum" >&2
    exit 1
  fi
  tar -xJf "$sdk/$tarball" -C "$out"
  echo "qt.sh: unpacked the prebuilt Qt in $((SECONDS - start)) s" >&2
  echo "$out"
  exit 0
fi

echo "qt.sh: no prebuilt Qt in $sdk: building Qt from Debian's qt6-base source (about an hour)" >&2
. scripts/debian-mirror.sh
mirror=$(debian_mirror | head -n 1)
[ -n "$mirror" ] || { echo "qt.sh: no Debian mirror for $suite in the apt sources" >&2; exit 1; }
sources=$(mktemp)
work=$cache/qt-work
trap 'rm -f "$sources"' EXIT
echo "deb-src $mirror $suite main" >"$sources"
apt_src=(-o Dir::Etc::sourcelist="$sources" -o Dir::Etc::sourceparts=- -o APT::Get::List-Cleanup=0)
apt-get "${apt_src[@]}" update >&2
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && apt-get "${apt_src[@]}" source --download-only qt6-base=6.4.2+dfsg-10 >&2)
tar -xf "$work"/qt6-base_6.4.2+dfsg.orig.tar.xz -C "$work"
tree=$work/qtbase-everywhere-src-6.4.2
# The windows platform plugin of 6.4.2 needs OpenGL for its dynamic GL code.
sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
  "$tree/src/plugins/platforms/windows/qwindowswindow.cpp"
cmake -G Ninja -S "$tree" -B "$work/build" \
  -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64-x86_64.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$out/qt-win" -DCMAKE_BUILD_TYPE=Release \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DFEATURE_network=OFF \
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=ON -DFEATURE_testlib=ON \
  -DFEATURE_system_zlib=OFF -DINPUT_openssl=no -DFEATURE_tabletevent=OFF >&2
ninja -C "$work/build" >&2
ninja -C "$work/build" install >&2
# Relocatable: the toolchain file beside the CMake packages, named relative to them.
cp "$here/mingw-w64-x86_64.cmake" "$out/qt-win/lib/cmake/Qt6/"
sed -i 's#set(__qt_initially_configured_toolchain_file ".*")#set(__qt_initially_configured_toolchain_file "${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake")#' \
  "$out/qt-win/lib/cmake/Qt6/qt.toolchain.cmake"
rm -rf "$out/qt-win/doc" "$work"
echo "qt.sh: built Qt in $((SECONDS - start)) s" >&2
echo "$out"
