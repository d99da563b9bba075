#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again: when
# everything is present it asks dpkg once and returns in a fraction of a second.
set -euo pipefail
packages=(
  libsdl2-dev libgtk-3-dev libvorbis-dev libsamplerate0-dev libpcre2-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev
  libfreetype-dev libfontconfig-dev libpixman-1-dev libgtest-dev libgmock-dev libbenchmark-dev
  pkg-config cmake ninja-build g++ ccache lld xvfb xauth xdotool python3
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-noto-cjk vorbis-tools sox
  liblua5.4-dev
  clang-14 libclang-rt-14-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-tools
)
# One dpkg query for all of them (one per package costs seconds on a busy
# machine); a package dpkg has never heard of is simply not listed.
installed=" $(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
  awk '$2 == "install" && $3 == "ok" && $4 == "installed" { printf "%s ", $1 }' || true)"
missing=()
for p in "${packages[@]}"; do
  [[ "$installed" == *" $p "* ]] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
# Wait for another apt run (a second build script, an unattended upgrade)
# instead of failing at once on its lock. Recommends are wanted (fonts and
# icon themes GTK dialogs draw with) even where the image turns them off.
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --install-recommends "${missing[@]}"
