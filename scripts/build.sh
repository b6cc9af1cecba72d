#!/usr/bin/env bash
# Configures and builds flagwatch into build/ (or the folder given as $1), with
# the build type $2 and, when given, only the targets that follow. The tests
# are configured too unless FLAGWATCH_TESTS=OFF; FLAGWATCH_WERROR=ON makes
# every compiler warning an error.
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
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" -DBUILD_TESTING="${FLAGWATCH_TESTS:-ON}" \
  -DFLAGWATCH_WERROR="${FLAGWATCH_WERROR:-OFF}" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}"
