#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing flagwatch need,
# but only those that are missing, so a machine that has them all is not touched.
set -euo pipefail

packages=(
  build-essential cmake pkg-config nlohmann-json3-dev libgtest-dev
  qt6-base-dev qt6-qpa-plugins libxcb1-dev libgl-dev fonts-dejavu-core
  xvfb xauth openbox xdotool x11-utils x11-xserver-utils
  dbus dbus-bin at-spi2-core python3-pyatspi imagemagick
)
if [[ "${1:-}" == "--bench" ]]; then
  # The window watcher of the benchmarks reads the DAMAGE extension.
  packages+=(strace time libxcb-damage0-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "flagwatch needs these Debian packages; install them as root: ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
