#!/usr/bin/env bash
# Compiles the Linux build with Clang, warnings as errors (build-clang/), and
# runs clang-tidy with the checks of .clang-tidy over every source of src/ in
# that build. Any finding fails.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
(cd "$here" && cmake --preset linux-clang >/dev/null && cmake --build --preset linux-clang -j "$(nproc)" >/dev/null)
run-clang-tidy -p "$here/build-clang" -quiet "$here/src/.*\.cpp$" >"$here/build-clang/clang-tidy.log" 2>&1 || {
  sed 's/\x1b\[[0-9;]*m//g' "$here/build-clang/clang-tidy.log" | grep -E '(warning|error): ' | sort -u
  echo "clang-tidy: findings in src/ (all of its output: build-clang/clang-tidy.log)" >&2
  exit 1
}
echo "clang-tidy: nothing found in src/"
