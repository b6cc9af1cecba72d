#!/usr/bin/env bash
# Installs the Debian packages that flagwatch needs, but only those that are
# missing, so a machine that has them all is not touched.
#
#   scripts/deps.sh            to build and run flagwatch
#   scripts/deps.sh --test     and to build and run every test, flagwatch.exe's included
#   scripts/deps.sh --bench    and to run the benchmarks
set -euo pipefail

packages=(
  build-essential cmake pkg-config nlohmann-json3-dev
  qt6-base-dev qt6-qpa-plugins libxcb1-dev libgl-dev fonts-dejavu-core
  # The icons that the desktop entry names are drawn from MAINICON.
  imagemagick
  # The virtual desktop that flagwatch runs on when there is no display.
  xvfb xauth openbox x11-utils x11-xserver-utils dbus dbus-bin at-spi2-core
  # Qt's Wayland plugin, for a Wayland session without X11.
  qt6-wayland
)
test_packages=(
  libgtest-dev xdotool python3-pyatspi gir1.2-pango-1.0
  # The installed tree and the Debian package: their validators, and CPack's
  # dependency finder.
  desktop-file-utils appstream lintian dpkg-dev
  # flagwatch.exe: the cross compiler, its icon, and Wine to run its tests.
  # Wine's fonts and the X extensions it uses are only recommended by its
  # packages, so they are named here.
  g++-mingw-w64-x86-64-posix icoutils
  wine64 fonts-wine fonts-liberation libxrender1 libxrandr2 libxi6 libxcursor1
  libxcomposite1 libxfixes3 libxinerama1 libxxf86vm1
  # Wayland sessions: GNOME's compositor with Xwayland beside it; GLib's
  # launcher of desktop entries, the window manager's close and the socket
  # lister that the tests use there.
  mutter xwayland libglib2.0-bin wmctrl iproute2
  # flagwatch.exe's installer: CPack's NSIS generator runs makensis.
  nsis
  # The sanitized builds (GCC's runtimes), the second compiler and its linter.
  libasan8 libubsan1 libtsan2 clang clang-tidy
  # The tests' own file system whose opens and reads stall on command, as a
  # share that stops answering does (tests/support/stallfs.py).
  python3-fusepy fuse3
)
# The window watcher of the benchmarks reads the DAMAGE extension.
bench_packages=(strace time libxcb-damage0-dev)

case "${1:-}" in
  --test) packages+=("${test_packages[@]}") ;;
  --bench) packages+=("${test_packages[@]}" "${bench_packages[@]}") ;;
esac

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
