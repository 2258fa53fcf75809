#!/usr/bin/env bash
# Builds TAVLO and the whole test suite with ThreadSanitizer (clang) and
# runs the tests: the ordered pool, the writing thread, formatting in parts
# and the check, diff and write modes over many modules at once. The first
# report stops the process that made it, so the test fails; that holds for
# the tavlo binary the end-to-end tests run, whose exit status then is 66,
# a status TAVLO itself never uses.
# Usage: scripts/tsan.sh [build-dir] [ctest arguments...]
#   build-dir  default build-tsan
#   e.g. scripts/tsan.sh build-tsan -R 'Pool|Parts|WriteBehind|Write'
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-tsan}
shift $(($# < 1 ? $# : 1))
jobs=$(nproc 2>/dev/null || echo 2)
# clang, as CI has it for the fuzz targets; else g++, which has TSan too.
compiler=$(command -v clang++ || command -v g++)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$compiler" \
  -DTAVLO_WERROR=ON -DTAVLO_TSAN=ON
cmake --build "$build" -j "$jobs"
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:exitcode=66
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
