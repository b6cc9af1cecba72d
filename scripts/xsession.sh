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

cleanup() {
  [[ -n "${spi_pid:-}" ]] && kill "$spi_pid" 2>/dev/null || true
  [[ -n "${bus_pid:-}" ]] && kill "$bus_pid" 2>/dev/null || true
  stop_desktop
  wait 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT

start_desktop ${dpi:+--dpi "$dpi"}
export XDG_RUNTIME_DIR="$runtime"

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export NO_AT_BRIDGE=0
# A session bus of its own, started here rather than by dbus-run-session, so
# that what the bus daemons say goes to the session's log, not to the
# command's output.
dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 \
  3>"$runtime/bus-address" 4>"$runtime/bus-pid" 2>"$runtime/dbus.log" </dev/null
bus_pid=$(cat "$runtime/bus-pid")
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$runtime/bus-address")
spi_launcher=/usr/libexec/at-spi-bus-launcher
[[ -x "$spi_launcher" ]] || spi_launcher=/usr/lib/at-spi2-core/at-spi-bus-launcher
"$spi_launcher" --launch-immediately </dev/null >"$runtime/at-spi.log" 2>&1 &
spi_pid=$!
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
  sleep 0.05
done

set +e
"$@"
status=$?
set -e
exit $status
