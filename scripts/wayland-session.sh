#!/usr/bin/env bash
# Runs a command inside a private Wayland session, as GNOME or KDE Plasma
# start one: a headless compositor with Xwayland beside it, and an
# accessibility bus, torn down afterwards.
#
#   scripts/wayland-session.sh [--compositor mutter|kwin] [--no-x11] COMMAND [ARG...]
#
# --compositor  GNOME's mutter (the default), or KDE's kwin_wayland, which
#               scripts/kwin-checks.sh installs and copies to $KWIN_WAYLAND
# --no-x11      no Xwayland: only Wayland clients can show windows
#
# The command finds the session as a desktop program does: WAYLAND_DISPLAY,
# XDG_SESSION_TYPE=wayland, XDG_CURRENT_DESKTOP and, with Xwayland, DISPLAY
# and XAUTHORITY. For tests it also finds FLAGWATCH_COMPOSITOR_LOG, where the
# compositor logs every request that its clients make (WAYLAND_DEBUG=server),
# and FLAGWATCH_COMPOSITOR_PID, to end the session under its programs.
set -euo pipefail

compositor=mutter
x11=yes
while [[ $# -gt 0 ]]; do
  case "$1" in
    --compositor) compositor=$2; shift 2 ;;
    --no-x11) x11=no; shift ;;
    *) break ;;
  esac
done

runtime=$(mktemp -d /tmp/flagwatch-wl.XXXXXX)
chmod 700 "$runtime"
source "$(dirname "$0")/accessibility-bus.sh"

cleanup() {
  # The hold is the compositor's child, not this script's: it is ended by
  # its pid, and its lifeline closes with this script in any case.
  exec 9>&-
  [[ -s "$runtime/hold.pid" ]] && kill "$(cat "$runtime/hold.pid")" 2>/dev/null || true
  [[ -n "${compositor_pid:-}" ]] && kill "$compositor_pid" 2>/dev/null || true
  stop_accessibility_bus
  wait 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT
# Interrupted, the session is torn down all the same.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

unset DISPLAY WAYLAND_DISPLAY XAUTHORITY
export XDG_RUNTIME_DIR="$runtime"
export XDG_SESSION_TYPE=wayland
start_accessibility_bus

# The compositor starts the programs given to it with the session's
# environment; this one writes that down and holds the session open until
# this script ends. It reads the lifeline, a pipe whose only writer is this
# script: when the script ends, however it ends, the hold reads its end.
session_env=$runtime/session-env
lifeline=$runtime/lifeline
mkfifo "$lifeline"
exec 9<>"$lifeline"
hold=(sh -c 'echo $$ >"$2.pid" && env -0 >"$1.part" && mv "$1.part" "$1" && exec cat "$3" >/dev/null'
  hold "$session_env" "$runtime/hold" "$lifeline")
export WAYLAND_DEBUG=server
case "$compositor" in
  mutter)
    export XDG_CURRENT_DESKTOP=GNOME
    options=(--wayland --headless --virtual-monitor 1280x1024)
    [[ $x11 == no ]] && options+=(--no-x11)
    mutter "${options[@]}" -- "${hold[@]}" >"$runtime/compositor.log" 2>&1 </dev/null 9>&- &
    ;;
  kwin)
    export XDG_CURRENT_DESKTOP=KDE
    options=(--virtual --width 1280 --height 1024 --no-lockscreen)
    [[ $x11 == yes ]] && options+=(--xwayland)
    "${KWIN_WAYLAND:?the copy of kwin_wayland that scripts/kwin-checks.sh makes}" "${options[@]}" \
      "${hold[*]@Q}" >"$runtime/compositor.log" 2>&1 </dev/null 9>&- &
    ;;
  *)
    echo "unknown compositor: $compositor" >&2
    exit 2
    ;;
esac
compositor_pid=$!
unset WAYLAND_DEBUG

for _ in $(seq 600); do
  [[ -e "$session_env" ]] && break
  if ! kill -0 "$compositor_pid" 2>/dev/null; then
    echo "the compositor $compositor did not start:" >&2
    cat "$runtime/compositor.log" >&2
    exit 1
  fi
  sleep 0.05
done
[[ -e "$session_env" ]] || { echo "the compositor $compositor did not start a session" >&2; exit 1; }
while IFS= read -r -d '' variable; do
  case "$variable" in
    WAYLAND_DISPLAY=* | DISPLAY=* | XAUTHORITY=*) export "$variable" ;;
  esac
done <"$session_env"
export FLAGWATCH_COMPOSITOR_LOG=$runtime/compositor.log
export FLAGWATCH_COMPOSITOR_PID=$compositor_pid

set +e
"$@" 9>&-
status=$?
set -e
exit $status
