#!/usr/bin/env bash
# Builds flagwatch and runs it in the current directory. Without a display it
# says so and runs it on a virtual one instead.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh"
# The program alone, in build/ as test.sh configures it: a build/ that has
# the tests keeps them. A new one is made without them, so that running
# flagwatch needs none of the tests' packages.
[[ -f "$here/build/CMakeCache.txt" ]] || export FLAGWATCH_TESTS=OFF
"$here/scripts/build.sh" "$here/build" RelWithDebInfo flagwatch >/dev/null
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: running flagwatch on a virtual X display."
  exec "$here/scripts/xsession.sh" "$here/build/flagwatch"
fi
exec "$here/build/flagwatch"
