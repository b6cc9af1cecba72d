#!/usr/bin/env bash
# Runs a command inside a private Windows session under Wine: its own Xvfb
# server with openbox, and a fresh Wine prefix that has Wine's own bitmap
# "MS Sans Serif", all torn down afterwards. Programs that the command starts
# with scripts/wine-run.sh (or /usr/lib/wine/wine64) run in it.
#
#   scripts/wine-session.sh [--keeper PROGRAM.exe] COMMAND [ARG...]
#
# Wine's server and its service processes are started here, before the
# command, with no ties to the command's output: started by a program of the
# command's, they would inherit its output and hold it open after it ends.
# --keeper runs PROGRAM.exe (tests/win32/wine_keeper.cpp) for the whole
# session, so that Wine's desktop process is up before the command starts
# and stays up between the programs that it starts.
set -euo pipefail

keeper=""
if [[ "${1:-}" == "--keeper" ]]; then
  keeper=$2
  shift 2
fi

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
runtime=$(mktemp -d /tmp/flagwatch-wine.XXXXXX)
export WINEPREFIX=$runtime/prefix
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would ask.
# No winemenubuilder: a Start-menu shortcut made in the scratch prefix must
# not become a menu entry of the machine's own desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

source "$(dirname "$0")/desktop.sh"

cleanup() {
  "$wineserver" -k 2>/dev/null || true
  stop_desktop
  wait 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT

start_desktop

"$wine" wineboot -i >"$runtime/wineboot.log" 2>&1
# The first server of a new prefix keeps its services half-started; a fresh
# one starts them whole.
"$wineserver" -w
# Debian's Wine does not load its own bitmap fonts by itself. Windows has
# "MS Sans Serif" as these two sets: 96 and 120 pixels per inch.
ln -s /usr/share/wine/fonts/sserife.fon /usr/share/wine/fonts/sseriff.fon "$WINEPREFIX/drive_c/windows/Fonts/"

"$wineserver" -p </dev/null >/dev/null 2>&1
"$wine" cmd /c exit </dev/null >/dev/null 2>&1
if [[ -n "$keeper" ]]; then
  "$wine" "$keeper" 'Z:'"${runtime//\//\\}"'\keeper-ready' </dev/null >/dev/null 2>&1 &
  for _ in $(seq 600); do
    [[ -e "$runtime/keeper-ready" ]] && break
    sleep 0.05
  done
fi

export FLAGWATCH_WINE_SESSION=1
set +e
"$@"
status=$?
set -e
exit $status
