#!/usr/bin/env bash
# flagwatch.exe over a long run under Wine: 2000 reports shown and dismissed,
# then 10 000 ticks each of a valid file, a missing one with reports
# standing, and a directory, and 10 minutes of a read of the flag file that
# waits (a share that stopped answering), sampled from outside by a Win32
# program. See bench/README.md. About 18 minutes.
#
#   bench/win32/longrun.sh [REPORTS [TICKS [STALL_SECONDS]]]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$here/build-bench-windows
out=$here/bench/out/win32-longrun

"$here/scripts/deps.sh" --bench
echo "Building flagwatch-fast.exe (Release) and the probe into $build ..." >&2
cmake -S "$here/bench/win32" -B "$build" --toolchain "$here/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j "$(nproc)" --target flagwatch-fast longrun_probe >/dev/null
rm -rf "$out"
mkdir -p "$out"
cp "$build/flagwatch-fast.exe" "$build/longrun_probe.exe" "$out/"
"$here/scripts/wine-session.sh" /usr/bin/python3 "$here/bench/win32/longrun.py" "$out" "$out" "$@" \
  > "$out/samples.log" 2>&1 || { tail -20 "$out/samples.log"; exit 1; }
grep -E '^\||^exit code' "$out/samples.log" | tee "$out/table.txt"
