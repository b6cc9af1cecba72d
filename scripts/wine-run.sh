#!/usr/bin/env bash
# Runs a Windows program under Wine, in the session that scripts/wine-session.sh
# set up around the caller; without one, in a session of its own. CMake runs
# the cross-built tests through this.
#
#   scripts/wine-run.sh PROGRAM.exe [ARG...]
set -euo pipefail
if [[ -z "${FLAGWATCH_WINE_SESSION:-}" ]]; then
  exec "$(dirname "$0")/wine-session.sh" "$0" "$@"
fi
exec /usr/lib/wine/wine64 "$@"
