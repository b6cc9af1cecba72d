#!/usr/bin/env bash
# The Linux build under the sanitizers (see docs/testing.md):
#
#  build-asan/  AddressSanitizer and UndefinedBehaviorSanitizer: the core,
#               flag and Qt tests, and the e2e tests of flagwatch itself on
#               Xvfb. Leaks are checked in all of them: Qt and the
#               accessibility bridge leave nothing that LeakSanitizer
#               reports, so nothing is suppressed.
#  build-tsan/  ThreadSanitizer: the tests that run more than one thread (the
#               flag file's worker, the session's signals, the e2e of the
#               flag file and of the end of the program).
#
# A finding ends the program that met it, so its test fails. Arguments go to
# each ctest run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
supp=$here/tests/sanitizers

# build PRESET [TARGET...]: all of it, or only the targets given.
build() {
  local preset=$1 targets=()
  shift
  [[ $# -gt 0 ]] && targets=(--target "$@")
  (cd "$here" && cmake --preset "$preset" -DFLAGWATCH_WERROR=ON >/dev/null \
    && cmake --build --preset "$preset" -j "$(nproc)" "${targets[@]}" >/dev/null)
}

status=0
build linux-asan
ASAN_OPTIONS="abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1:detect_leaks=1" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir "$here/build-asan" --output-on-failure -j "$(nproc)" \
  -R '^(core_test|flag_test|tst_qt_.*|e2e_.*)$' -E 'gnome' "$@" || status=1

# Only what its tests run: the program and the two unit tests.
build linux-tsan flagwatch core_test flag_test
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan-qt.supp" \
  ctest --test-dir "$here/build-tsan" --output-on-failure -j "$(nproc)" \
  -R '^(core_test|flag_test|e2e_flag_following|e2e_shutdown|e2e_failure_reports)$' "$@" || status=1
exit $status
