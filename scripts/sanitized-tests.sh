#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer (leak detection on) and
# UndefinedBehaviorSanitizer in build-asan/, run with CTest. Any sanitizer report fails the test
# it happens in. The benchmarks are not built there.
#
#   scripts/sanitized-tests.sh [--build DIR] [CTEST ARGS...]
#
# Sanitizer options and suppressions: scripts/sanitizers.env (sourced here and by corpus.sh).
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

ORVEL_BUILD=$ORVEL_ROOT/build-asan
if [[ ${1:-} == --build ]]; then
    ORVEL_BUILD=$(realpath -m "$2")
    shift 2
fi
orvel_install_packages "${ORVEL_BUILD_PACKAGES[@]}" "${ORVEL_TEST_PACKAGES[@]}"
orvel_build -DORVEL_SANITIZE=ON -DORVEL_BUILD_BENCH=OFF
source "$ORVEL_ROOT/scripts/sanitizers.env"
ctest --test-dir "$ORVEL_BUILD" --output-on-failure --parallel "$(nproc)" "$@"
