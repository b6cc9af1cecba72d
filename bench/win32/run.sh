#!/usr/bin/env bash
# Measures flagwatch.exe as it was at an earlier revision, flagwatch.exe as it
# is, and a floor (a bare Win32 window with two buttons and an idle 1-second
# timer) under this machine's Wine, and prints one table. See bench/README.md.
#
#   bench/win32/run.sh [--before REVISION]
#
# REVISION (also $FLAGWATCH_BEFORE_REVISION) is bench/before.sh's default
# unless given.
set -euo pipefail
revision=${FLAGWATCH_BEFORE_REVISION:-}
if [[ "${1:-}" == "--before" ]]; then
  revision=${2:?usage: bench/win32/run.sh [--before REVISION]}
fi
here=$(cd "$(dirname "$0")/../.." && pwd)
out=$here/bench/out/win32
python=/usr/bin/python3

"$here/scripts/deps.sh" --bench
echo "Building flagwatch.exe (Release) and the floor ..." >&2
(cd "$here" && cmake --preset windows >/dev/null && cmake --build --preset windows --target flagwatch -j "$(nproc)" >/dev/null)
cmake -S "$here/bench/win32" -B "$here/build-bench-windows" --toolchain "$here/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$here/build-bench-windows" -j "$(nproc)" --target floor launch_watch >/dev/null
before=$("$here/bench/before.sh" windows ${revision:+"$revision"})

exes=$(mktemp -d /tmp/flagwatch-bench-exe.XXXXXX)
trap 'rm -rf "$exes"' EXIT
cp "$here/build-windows/flagwatch.exe" "$here/build-bench-windows/floor.exe" "$here/build-bench-windows/launch_watch.exe" "$exes/"
cp "$before" "$exes/before.exe"
rm -rf "$out"
mkdir -p "$out"
# before.sh builds into build-bench-before/COMMIT/windows/.
basename "$(dirname "$(dirname "$before")")" > "$out/before-revision"
session() { "$here/scripts/wine-session.sh" "$@" >>"$out/session.log" 2>&1; }

echo "Start-up, 15 runs each ..." >&2
session "$python" "$here/bench/win32/harness.py" startup "$exes" "$out/startup.json" 15
echo "60 s idle, the four at once, each in its own session (~75 s) ..." >&2
idle=()
for run in before flagwatch floor floor-reads; do
  session "$python" "$here/bench/win32/harness.py" idle "$exes" "$out/idle-$run.json" "$run" &
  idle+=($!)
done
for pid in "${idle[@]}"; do wait "$pid"; done
echo "The Win32 calls of a tick (relay trace) ..." >&2
for run in before flagwatch floor floor-reads; do
  session "$python" "$here/bench/win32/harness.py" relay "$exes" "$out/relay-$run.json" "$run"
done
"$python" "$here/bench/win32/harness.py" table "$out" | tee "$out/table.txt"
