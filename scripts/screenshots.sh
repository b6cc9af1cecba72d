#!/usr/bin/env bash
# Makes the README's pictures of flagwatch's window from the programs as
# built: docs/images/flagwatch-linux.png, flagwatch on its private Xvfb with
# openbox (scripts/xsession.sh), and docs/images/flagwatch-windows.png,
# flagwatch.exe under Wine in the same kind of session
# (scripts/wine-session.sh). Each runs in a fresh folder whose Name.dat holds
# 1, and is pictured with the window manager's frame once it has read it.
#
#   scripts/screenshots.sh
#
# It builds the two programs first, in build/ and build-windows/ as
# scripts/run.sh and scripts/test.sh configure them, so it rebuilds only what
# changed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

# Inside a session: starts PROGRAM in a fresh folder, waits for its window,
# and writes the picture of it, frame and all, to OUTPUT.
if [[ "${1:-}" == "--inside" ]]; then
  output=$2
  shift 2
  folder=$(mktemp -d /tmp/flagwatch-shot.XXXXXX)
  trap 'kill "${program:-}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$folder"' EXIT
  printf 1 >"$folder/Name.dat"
  (cd "$folder" && exec "$@") >/dev/null 2>&1 &
  program=$!
  window=""
  for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | head -n 1 || true)
    [[ -n "$window" ]] && break
    sleep 0.1
  done
  if [[ -z "$window" ]]; then
    echo "screenshots: no window \"Form1\" came up for $*" >&2
    exit 1
  fi
  # Two ticks: the flag has been read and the window drawn since.
  sleep 2.5
  # No time stamps in the file, so that the same window gives the same bytes.
  import -frame -window "$window" -strip "$output"
  exit 0
fi

"$here/scripts/deps.sh" --test
[[ -f "$here/build/CMakeCache.txt" ]] || export FLAGWATCH_TESTS=OFF
"$here/scripts/build.sh" "$here/build" RelWithDebInfo flagwatch >/dev/null
(cd "$here" && cmake --preset windows -DFLAGWATCH_WERROR=ON >/dev/null \
  && cmake --build --preset windows -j "$(nproc)" --target flagwatch >/dev/null)

images=$here/docs/images
mkdir -p "$images"
"$here/scripts/xsession.sh" "$0" --inside "$images/flagwatch-linux.png" "$here/build/flagwatch"
"$here/scripts/wine-session.sh" "$0" --inside "$images/flagwatch-windows.png" \
  /usr/lib/wine/wine64 "$here/build-windows/flagwatch.exe"
ls -l "$images"/flagwatch-*.png
