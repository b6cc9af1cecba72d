#!/usr/bin/env bash
# Builds flagwatch with its tests and runs every test. Tests that need a
# display start their own virtual X server and window manager.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh"
"$here/scripts/build.sh" "$here/build" >/dev/null
cd "$here/build"
ctest --output-on-failure -j "$(nproc)" "$@"
