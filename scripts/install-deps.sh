#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again: when
# everything is present it only asks dpkg and returns in well under a second.
set -euo pipefail
packages=(
  libsdl2-dev libgtk-3-dev libvorbis-dev libpcre2-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev
  libfreetype-dev libfontconfig-dev libpixman-1-dev libgtest-dev libgmock-dev libbenchmark-dev
  pkg-config cmake ninja-build g++ ccache xvfb xauth xdotool
  fonts-ipafont-gothic fonts-ipafont-mincho vorbis-tools sox
)
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
# Wait for another apt run (a second build script, an unattended upgrade)
# instead of failing at once on its lock.
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}"
