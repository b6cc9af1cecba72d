#!/usr/bin/env bash
# Configures and builds flagwatch into build/ (or the folder given as $1), with
# the build type $2 and, when given, only the targets that follow. Every
# compiler warning is an error unless FLAGWATCH_WERROR=OFF. The tests are
# configured as FLAGWATCH_TESTS says (ON or OFF); without it, a folder keeps
# what it was configured with, and a new one gets them.
#
# run.sh and test.sh build in the same folder with the same options, so that
# neither undoes the other's build: one after the other rebuilds only what
# changed.
#
#   scripts/build.sh [FOLDER [BUILD_TYPE [TARGET...]]]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
build_type=${2:-RelWithDebInfo}
shift $(( $# < 2 ? $# : 2 ))
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
testing=()
if [[ -n "${FLAGWATCH_TESTS:-}" ]]; then
  testing=(-DBUILD_TESTING="$FLAGWATCH_TESTS")
elif [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
  testing=(-DBUILD_TESTING=ON)
fi
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" "${testing[@]}" \
  -DFLAGWATCH_WERROR="${FLAGWATCH_WERROR:-ON}" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}"
