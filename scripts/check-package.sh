#!/usr/bin/env bash
# Installs the Debian package on a brand-new Debian 12 root and joins two
# generated AAC files there with `marrowtune --join`: proof that the package's
# dependencies are complete. The root is made with debootstrap from this
# machine's own Debian mirror (read from its apt sources) and removed after.
# Usage (as root): scripts/check-package.sh [build-dir]
#   The package is made in build-dir (default: build) with cpack first.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
suite=bookworm

if [ "$(id -u)" -ne 0 ]; then
  echo "check-package: run as root (debootstrap and chroot need it)" >&2
  exit 1
fi
if ! command -v debootstrap >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap
fi

. scripts/debian-mirror.sh
mirror=$(debian_mirror | head -n 1)
if [ -z "$mirror" ]; then
  echo "check-package: no Debian mirror for $suite in the apt sources" >&2
  exit 1
fi

(cd "$build" && cpack -G DEB)
deb=$(ls -t "$build"/marrowtune_*.deb | head -n 1)

root=$(mktemp -d /var/tmp/marrowtune-root.XXXXXX)
cleanup() {
  for m in dev/pts dev proc sys; do
    mountpoint -q "$root/$m" && umount -l "$root/$m"
  done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT

echo "check-package: debootstrap $suite from $mirror into $root"
debootstrap --variant=minbase "$suite" "$root" "$mirror"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
in_root apt-get update
# Without recommends: the package's own dependencies must be enough.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "/tmp/$(basename "$deb")"

# The audio checker module is proven by the join below.
for f in /usr/bin/marrowtune \
         /usr/share/applications/org.quillmere.Marrowtune.desktop \
         /usr/share/metainfo/org.quillmere.Marrowtune.metainfo.xml \
         /usr/share/icons/hicolor/48x48/apps/org.quillmere.Marrowtune.png \
         /usr/share/icons/hicolor/scalable/apps/org.quillmere.Marrowtune.svg \
         "/usr/share/marrowtune/Samples/Sample 1 - one.aac" /usr/share/marrowtune/x/o.cjs \
         /usr/share/doc/marrowtune/copyright; do
  [ -f "$root$f" ] || { echo "check-package: $f is missing" >&2; exit 1; }
done
grep -qx 'MimeType=.*audio/aac;.*' "$root/usr/share/applications/org.quillmere.Marrowtune.desktop"

# A user without a desktop session: private home, settings and temporary folder.
in_root sh -euxc '
  mkdir -p /tmp/user/home /tmp/user/config /tmp/user/temp /tmp/user/out
  cd /tmp/user
  ffmpeg -v error -nostdin -f lavfi -i sine=frequency=440:duration=1 -c:a aac a.aac
  ffmpeg -v error -nostdin -f lavfi -i sine=frequency=660:duration=1 -c:a aac b.aac
  HOME=/tmp/user/home XDG_CONFIG_HOME=/tmp/user/config TEMP=/tmp/user/temp \
    marrowtune --join --output /tmp/user/out a.aac b.aac
  bytes=$(ffmpeg -v error -nostdin -i out/joined.aac -ac 1 -ar 44100 -f s16le - | wc -c)
  echo "joined.aac decodes to $bytes bytes"
  # Two one-second tones: about 2 s of 16-bit mono at 44.1 kHz (the encoder
  # adds a few frames of padding).
  [ "$bytes" -gt 165000 ] && [ "$bytes" -lt 205000 ]
'
echo "check-package: $(basename "$deb") installs and joins on a new Debian $suite root"
