#!/usr/bin/env bash
# Memory over a long run: 2000 reports shown and dismissed, then 10 000 ticks
# each of a valid file, a missing one with reports standing, and a directory,
# with the accessibility bridge on, and 10 minutes of a read of the flag file
# that waits (a share that stopped answering). See bench/README.md. About
# 20 minutes.
#
#   bench/memory/run.sh [REPORTS [TICKS [STALL_SECONDS]]]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$here/build-bench
out=$here/bench/out/memory

"$here/scripts/deps.sh" --bench
echo "Building (Release) into $build ..." >&2
cmake -S "$here/bench" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target flagwatch-fast mallstat >/dev/null
rm -rf "$out"
mkdir -p "$out"
cp "$build/libmallstat.so" "$build/flagwatch-fast" "$out/"
"$here/scripts/xsession.sh" /usr/bin/python3 "$here/bench/memory/memory.py" "$out/flagwatch-fast" "$out" "$@" \
  > "$out/samples.log" 2>&1 || { tail -20 "$out/samples.log"; exit 1; }
grep '^|' "$out/samples.log" | tee "$out/table.txt"
