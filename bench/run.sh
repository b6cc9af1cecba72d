#!/usr/bin/env bash
# Measures flagwatch against a floor (a bare Qt Widgets window with two
# buttons and an idle 1-second timer) and prints one table. See bench/README.md.
#
#   bench/run.sh
#
# Installs what is missing, builds a Release build into build-bench/, and
# leaves the raw figures and the traces in bench/out/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bench=$here/bench
build=$here/build-bench
out=$bench/out
python=/usr/bin/python3   # Debian's, the one with pyatspi
started=$(date +%s)

"$here/scripts/deps.sh" --bench
echo "Building (Release) into $build ..." >&2
cmake -S "$bench" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

rm -rf "$out"
mkdir -p "$out"
cp /proc/loadavg "$out/loadavg-start"
xsession() { "$here/scripts/xsession.sh" "$@" >>"$out/xsession.log" 2>&1; }

echo "Microbenchmark of one tick ..." >&2
"$python" "$bench/harness.py" micro "$build" "$out/micro.json"

echo "Start-up, 15 runs each ..." >&2
xsession "$python" "$bench/harness.py" startup "$build" "$out/startup.json" 15

echo "Memory, 60 s idle and strace, both programs at once in their own X sessions (~90 s) ..." >&2
xsession "$python" "$bench/harness.py" idle "$build" "$out/idle-flagwatch.json" flagwatch &
idle_fw=$!
xsession "$python" "$bench/harness.py" idle "$build" "$out/idle-floor.json" floor &
idle_fl=$!
wait "$idle_fw"
wait "$idle_fl"

echo "Write-to-screen-reader latency, 24 flips ..." >&2
xsession "$python" "$bench/harness.py" latency "$build" "$out/latency.json" 24

cp /proc/loadavg "$out/loadavg-end"
"$python" "$bench/harness.py" table "$out" | tee "$out/table.txt"
echo "bench took $(( $(date +%s) - started )) s" | tee -a "$out/table.txt"
