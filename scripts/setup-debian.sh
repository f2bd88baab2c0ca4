#!/usr/bin/env bash
# Installs what building, running and testing Zelvar needs on Debian 12.
set -euo pipefail
packages=(cmake ninja-build g++ qt6-base-dev libsdbus-c++-dev libsdbus-c++-bin libgtest-dev
  libbenchmark-dev python3-pyftpdlib dbus fonts-dejavu-core xvfb xauth imagemagick curl ppp
  qt6-translations-l10n vsftpd libssl-dev openssl python3-openssl openbox x11-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y "${missing[@]}"
fi
