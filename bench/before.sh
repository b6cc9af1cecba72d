#!/usr/bin/env bash
# Builds flagwatch as it was at an earlier revision, for the benches' "before"
# column, and prints the path of the program it built. See bench/README.md.
#
#   bench/before.sh linux|windows [REVISION]
#
# REVISION defaults to the one before the flag file's read moved onto a
# worker thread: the parent of the commit that added src/components/Worker.cpp.
# The revision's files are taken with `git archive` (the work tree and the
# repository's list of worktrees stay as they are) into
# build-bench-before/COMMIT/src and built there, Release and without the
# tests, as the bench builds today's program; a second run reuses both.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
platform=${1:?usage: bench/before.sh linux|windows [REVISION]}
revision=${2:-}
if [[ -z "$revision" ]]; then
  worker=$(git -C "$here" log --diff-filter=A --format=%H -- src/components/Worker.cpp | tail -1)
  [[ -n "$worker" ]] || { echo "no commit adds src/components/Worker.cpp: give a revision" >&2; exit 2; }
  revision=$worker^
fi
commit=$(git -C "$here" rev-parse --verify --quiet "$revision^{commit}") \
  || { echo "not a revision: $revision" >&2; exit 2; }
root=$here/build-bench-before/$(git -C "$here" rev-parse --short "$commit")
src=$root/src

if [[ ! -e "$src/.extracted" ]]; then
  rm -rf "$src"
  mkdir -p "$src"
  git -C "$here" archive "$commit" | tar -x -C "$src"
  touch "$src/.extracted"
fi

echo "Building flagwatch at $(git -C "$here" log -1 --format='%h (%s)' "$commit") for $platform ..." >&2
case $platform in
  linux)
    cmake -S "$src" -B "$root/linux" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$root/linux" -j "$(nproc)" --target flagwatch >/dev/null
    echo "$root/linux/flagwatch"
    ;;
  windows)
    cmake -S "$src" -B "$root/windows" --toolchain "$src/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$root/windows" -j "$(nproc)" --target flagwatch >/dev/null
    echo "$root/windows/flagwatch.exe"
    ;;
  *)
    echo "usage: bench/before.sh linux|windows [REVISION]" >&2
    exit 2
    ;;
esac
