#!/usr/bin/env bash
# Makes the Debian package from a build folder into a temporary folder and
# checks with dpkg-deb what it holds and what it depends on (the ctest
# "tst_package"; scripts/check-package.sh installs it on a new Debian root).
# Usage: scripts/check-deb-contents.sh CPACK CPackConfig.cmake [LIBDIR]
#   LIBDIR: the install's library folder below the prefix (default lib).
set -euo pipefail
cpack=$1
config=$2
libdir=${3:-lib}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# A folder of its own, so a test running at the same time sees no half package.
if ! "$cpack" -G DEB --config "$config" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log" >&2
  exit 1
fi
debs=("$out"/marrowtune_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single package in $out" >&2; exit 1; }
deb=${debs[0]}
field() { dpkg-deb -f "$deb" "$1"; }

version=$(field Version)
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "marrowtune_${version}_${arch}.deb" ] || fail "file name $(basename "$deb")"
[ "$(field Package)" = marrowtune ] || fail "Package: $(field Package)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = sound ] || fail "Section: $(field Section)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
# A synopsis and a long description.
[ "$(field Description | wc -l)" -ge 2 ] || fail "Description: $(field Description)"

# The program runs the ffmpeg it carries, so ffmpeg and its libraries are
# named besides what the binaries link (Qt, libav for the probe module); the
# window's text takes Arial's measures from Liberation.
depends=", $(field Depends),"
for p in ffmpeg fonts-liberation2 libqt6core6 libqt6gui6 libqt6widgets6 libavformat[0-9]+ libavcodec[0-9]+ libc6; do
  [[ "$depends" =~ ,\ $p[\ ,] ]] || fail "Depends lacks $p: $depends"
done
# Each package once.
twice=$(field Depends | tr ',' '\n' | sed -E 's/^ *([^ (|]+).*/\1/' | sort | uniq -d)
[ -z "$twice" ] || fail "Depends names $twice more than once: $depends"

# Every file with its mode ("mode path" per line), all owned by root.
strangers=$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')
[ -z "$strangers" ] || fail "not owned by root: $strangers"
listing=$(dpkg-deb -c "$deb" | grep -v '^d' | sed -E 's/^([^ ]+) +([^ ]+ +){4}/\1 /')
app=org.quillmere.Marrowtune
expected="-rwxr-xr-x ./usr/bin/marrowtune
-rw-r--r-- ./usr/$libdir/marrowtune/marrowtune-probe.so
-rw-r--r-- ./usr/share/marrowtune/Samples/Sample 1 - one.aac
-rw-r--r-- ./usr/share/marrowtune/Samples/Sample 2 - two.aac
-rw-r--r-- ./usr/share/marrowtune/Samples/Sample 3 - three.aac
-rw-r--r-- ./usr/share/marrowtune/x/o.cjs
-rw-r--r-- ./usr/share/applications/$app.desktop
-rw-r--r-- ./usr/share/metainfo/$app.metainfo.xml
-rw-r--r-- ./usr/share/icons/hicolor/32x32/apps/$app.png
-rw-r--r-- ./usr/share/icons/hicolor/48x48/apps/$app.png
-rw-r--r-- ./usr/share/icons/hicolor/128x128/apps/$app.png
-rw-r--r-- ./usr/share/icons/hicolor/256x256/apps/$app.png
-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/$app.svg
-rw-r--r-- ./usr/share/doc/marrowtune/copyright
-rw-r--r-- ./usr/share/doc/marrowtune/changelog.Debian.gz
-rw-r--r-- ./usr/share/man/man1/marrowtune.1.gz"
diff <(sort <<<"$expected") <(sort <<<"$listing") >&2 || fail "files differ (< expected, > in the package)"

mkdir "$out/root"
dpkg-deb -x "$deb" "$out/root"
for elf in usr/bin/marrowtune "usr/$libdir/marrowtune/marrowtune-probe.so"; do
  # Stripped, and no build-tree search path left in them.
  readelf -S "$out/root/$elf" | grep -q '\.symtab' && fail "$elf is not stripped"
  readelf -d "$out/root/$elf" | grep -Eq 'R(UN)?PATH' && fail "$elf has an RPATH"
done
head -n 1 "$out/root/usr/share/doc/marrowtune/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not machine-readable"
grep -qx 'License: GPL-3+' "$out/root/usr/share/doc/marrowtune/copyright" || fail "copyright names no GPL-3+"
# The newest change log entry is this version.
top=$(gzip -dc "$out/root/usr/share/doc/marrowtune/changelog.Debian.gz" | head -n 1)
[[ "$top" == "marrowtune ($version) "* ]] || fail "changelog starts with \"$top\", not version $version"

[ $failed -eq 0 ] && echo "$(basename "$deb"): contents and dependencies as expected"
exit $failed
