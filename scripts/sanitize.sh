#!/usr/bin/env bash
# Builds TAVLO and the whole test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test. The first report of either
# stops the process that made it, so the test fails; that holds for the
# tavlo binary the end-to-end tests run, whose exit status then is 1, a
# status TAVLO itself never uses.
# Usage: scripts/sanitize.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan}
jobs=$(nproc 2>/dev/null || echo 2)
compiler=$(command -v clang++ || command -v g++)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$compiler" \
  -DTAVLO_WERROR=ON -DTAVLO_SANITIZE=ON
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
ctest --test-dir "$build" --output-on-failure -j "$jobs"
