#!/usr/bin/env bash
# Builds flagwatch with its tests and runs every test: the Linux build's, then
# flagwatch.exe's, cross-built with MinGW-w64 and run under Wine, then the
# Linux build again under the sanitizers, and the Clang build with
# clang-tidy. Tests that need a display start their own virtual X server and
# window manager. Arguments go to each ctest run (say, -R to choose tests).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/process-mark.sh"
"$here/scripts/deps.sh" --test

# Every build here treats a compiler warning as an error.
FLAGWATCH_TESTS=ON FLAGWATCH_WERROR=ON "$here/scripts/build.sh" "$here/build" >/dev/null
# The presets are read from the folder that CMake is started in.
(cd "$here" && cmake --preset windows -DFLAGWATCH_WERROR=ON >/dev/null \
  && cmake --build --preset windows -j "$(nproc)" >/dev/null)

# Whatever the tests start, they end: none of it may be left running.
mark_processes
status=0
(cd "$here/build" && ctest --output-on-failure -j "$(nproc)" "$@") || status=1
"$here/scripts/wine-session.sh" --keeper "$here/build-windows/tests/win32/wine_keeper.exe" \
  ctest --test-dir "$here/build-windows" --output-on-failure -j "$(nproc)" "$@" || status=1
"$here/scripts/sanitized-tests.sh" "$@" || status=1
"$here/scripts/tidy.sh" || status=1
processes_left_behind || status=1
exit $status
