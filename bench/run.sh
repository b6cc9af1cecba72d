#!/usr/bin/env bash
# Measures flagwatch as it was at an earlier revision, flagwatch as it is, and
# a floor (a bare Qt Widgets window with two buttons and an idle 1-second
# timer), and prints one table. See bench/README.md.
#
#   bench/run.sh [--before REVISION]
#
# REVISION (also $FLAGWATCH_BEFORE_REVISION) is bench/before.sh's default
# unless given. Installs what is missing, builds a Release build into
# build-bench/ and the earlier one into build-bench-before/, and leaves the
# raw figures and the traces in bench/out/.
set -euo pipefail
revision=${FLAGWATCH_BEFORE_REVISION:-}
if [[ "${1:-}" == "--before" ]]; then
  revision=${2:?usage: bench/run.sh [--before REVISION]}
fi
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
FLAGWATCH_BEFORE=$("$bench/before.sh" linux ${revision:+"$revision"})
export FLAGWATCH_BEFORE

rm -rf "$out"
mkdir -p "$out"
cp /proc/loadavg "$out/loadavg-start"
# before.sh builds into build-bench-before/COMMIT/linux/.
basename "$(dirname "$(dirname "$FLAGWATCH_BEFORE")")" > "$out/before-revision"
xsession() { "$here/scripts/xsession.sh" "$@" >>"$out/xsession.log" 2>&1; }

echo "Microbenchmark of one tick ..." >&2
"$python" "$bench/harness.py" micro "$build" "$out/micro.json"

echo "Start-up, 15 runs each ..." >&2
xsession "$python" "$bench/harness.py" startup "$build" "$out/startup.json" 15

echo "Memory, 60 s idle and strace, the three programs at once in their own X sessions (~90 s) ..." >&2
idle=()
for app in before flagwatch floor; do
  xsession "$python" "$bench/harness.py" idle "$build" "$out/idle-$app.json" "$app" &
  idle+=($!)
done
for pid in "${idle[@]}"; do wait "$pid"; done

echo "Write-to-screen-reader latency, 24 flips each ..." >&2
for app in before flagwatch; do
  xsession "$python" "$bench/harness.py" latency "$build" "$out/latency-$app.json" 24 "$app"
done

cp /proc/loadavg "$out/loadavg-end"
"$python" "$bench/harness.py" table "$out" | tee "$out/table.txt"
echo "bench took $(( $(date +%s) - started )) s" | tee -a "$out/table.txt"
