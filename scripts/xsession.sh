#!/usr/bin/env bash
# Runs a command inside a private desktop session: its own Xvfb server, the
# openbox window manager and an accessibility bus, torn down afterwards. Each
# call gets a display of its own, so sessions can run side by side.
#
#   scripts/xsession.sh [--dpi N] COMMAND [ARG...]
#
# --dpi sets the X resource Xft.dpi, the screen density that Qt reports.
set -euo pipefail

dpi=""
if [[ "${1:-}" == "--dpi" ]]; then
  dpi=$2
  shift 2
fi

runtime=$(mktemp -d /tmp/flagwatch-x.XXXXXX)
chmod 700 "$runtime"
source "$(dirname "$0")/desktop.sh"
source "$(dirname "$0")/accessibility-bus.sh"

cleanup() {
  stop_accessibility_bus
  stop_desktop
  wait 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT

start_desktop ${dpi:+--dpi "$dpi"}
export XDG_RUNTIME_DIR="$runtime"

start_accessibility_bus

set +e
"$@"
status=$?
set -e
exit $status
