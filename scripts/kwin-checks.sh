#!/usr/bin/env bash
# Runs the end-to-end checks of the Wayland sessions in KDE Plasma's
# compositor, kwin_wayland, as tests/e2e runs them in GNOME's: with Xwayland
# beside it and without, and the compositor going away under flagwatch.
#
#   scripts/kwin-checks.sh [BUILD_FOLDER]
#
# KDE's compositor comes with a large part of the KDE stack, so it is kept out
# of the test command: this script installs it and builds what it checks.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}

"$here/scripts/deps.sh" --test
packages=(kwin-wayland kwin-style-breeze)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
"$here/scripts/build.sh" "$build" >/dev/null

# The installed kwin_wayland carries a file capability, which this machine
# refuses to run; a copy carries none.
scratch=$(mktemp -d /tmp/flagwatch-kwin.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cp /usr/bin/kwin_wayland "$scratch/kwin_wayland"
export KWIN_WAYLAND=$scratch/kwin_wayland
export FLAGWATCH_BUILD_DIR=$build
export FLAGWATCH_APP_ID=$(sed -n 's/^set(FLAGWATCH_APP_ID \(.*\))$/\1/p' "$here/CMakeLists.txt")

cd "$here/tests/e2e"
session=("$here/scripts/wayland-session.sh" --compositor kwin)
checks=(
  "with Xwayland|test_xwayland_session.py|"
  "without Xwayland|test_wayland_session.py|--no-x11"
  "the compositor gone, with Xwayland|test_compositor_gone.py|"
  "the compositor gone, without Xwayland|test_compositor_gone.py|--no-x11"
)
source "$here/scripts/process-mark.sh"
mark_processes
status=0
for check in "${checks[@]}"; do
  IFS='|' read -r what script option <<<"$check"
  echo "== kwin_wayland, $what"
  "${session[@]}" $option /usr/bin/python3 -m unittest -v "$script" || status=1
done
processes_left_behind || status=1
exit $status
