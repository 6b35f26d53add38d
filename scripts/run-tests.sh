#!/usr/bin/env bash
# Installs what is missing, builds Fabulor and its tests, starts the sound and speech services
# that the tests listen to, and runs every test: once in an ordinary build and once in a build
# with AddressSanitizer and UndefinedBehaviorSanitizer. Arguments go to ctest, in both runs, after
# any that FABULOR_CTEST_ARGS holds:
#   scripts/run-tests.sh -R tst_reading
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"

jobs=$(nproc)
# shellcheck disable=SC2206 # the variable holds several words
ctest_args=(${FABULOR_CTEST_ARGS:-} "$@")
# A build folder, then the options it is configured with.
run_suite() {
    local build=$1
    shift
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFABULOR_WERROR=ON "$@" >/dev/null
    cmake --build "$build" -j"$jobs"
    (cd "$build" && "$top/scripts/speech-services.sh" ctest --output-on-failure -j"$jobs" \
        "${ctest_args[@]}")
}

run_suite "$top/build"
# Every allocation is unwound in full, so that a leak report names the same frames on every
# machine: the quick unwinder stops in system libraries built without frame pointers.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:fast_unwind_on_malloc=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$top/tests/sanitizer-suppressions.txt:print_suppressions=0"
run_suite "$top/build-sanitize" -DFABULOR_SANITIZE=ON
