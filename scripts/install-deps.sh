#!/usr/bin/env bash
# Installs everything Marrowtune needs to build, run and test on Debian.
# Idempotent: when every package is present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins qt6-svg-dev libgl-dev
  ffmpeg libavformat-dev libavcodec-dev libavutil-dev
  fonts-liberation espeak-ng sox
  fonts-liberation2 fonts-dejavu-core   # the package's font; tst_look draws the window in both
  xvfb xauth xdotool libxcb1-dev desktop-file-utils appstream shared-mime-info
  dpkg-dev file   # cpack's Debian package: dpkg-shlibdeps, and file to find the binaries
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
