#!/usr/bin/env bash
# Cross-builds tavlo.exe and the Windows tests with MinGW-w64, runs them
# under Wine, then compares tavlo.exe's output with the Linux build's on the
# differential tool's generated modules, in every form it runs (in place,
# the filter in each dialect, --check and --diff over the set). Installs
# what it lacks first (scripts/windows_deps.sh).
# Usage: scripts/windows_tests.sh [--if-available] [LINUX-TAVLO] [COUNT]
#   --if-available  exit 77 (skipped, as CTest reads it) when MinGW-w64 or
#                Wine is missing and cannot be installed here; under CI
#                (CI=true) never
#   LINUX-TAVLO  the Linux build to compare with (default build/tavlo;
#                built when missing); COUNT the differential's modules
#                (default 40)
set -euo pipefail
cd "$(dirname "$0")/.."
optional=false
if [ "${1:-}" = "--if-available" ]; then
  optional=true
  shift
fi
root=$PWD
linux=${1:-build/tavlo}
count=${2:-40}
jobs=$(( $(nproc 2>/dev/null || echo 2) < 3 ? $(nproc 2>/dev/null || echo 2) : 3 ))

if ! bash scripts/windows_deps.sh build-windows-deps; then
  if $optional && [ "${CI:-}" != true ]; then
    echo "skipped: the Windows build's tools are missing (scripts/windows_deps.sh says which)" >&2
    exit 77
  fi
  exit 1
fi
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DTAVLO_WINDOWS_PREFIX="$root/build-windows-deps/prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVLO_WERROR=ON \
  >/dev/null
# Only what the Windows tests need.
cmake --build build-windows -j "$jobs" --target tavlo tavlo_tests tavlo_exe_tests

# A Wine of its own for this run, quiet, gone at the end.
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/tavlo-wine-XXXXXX")
export WINEPREFIX WINEDEBUG=-all
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
# The server of this Wine stays up until the end, started apart from the
# tests' output: a server or helper that a test's wine started would hold
# its pipes open after the test's end.
wineserver -p >/dev/null 2>&1 </dev/null
wineboot -i >/dev/null 2>&1 </dev/null || true
ctest --test-dir build-windows --output-on-failure --timeout 900

if [ ! -x "$linux" ]; then
  bash scripts/install_deps.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j "$jobs" --target tavlo
  linux=build/tavlo
fi
# tavlo.exe as a program of this side, for the differential tool.
wrapper="$WINEPREFIX/tavlo-exe"
printf '#!/bin/sh\nexec wine %q "$@"\n' "$root/build-windows/tavlo.exe" >"$wrapper"
chmod +x "$wrapper"
# Its modules in a folder of this run's own.
mkdir -p "$WINEPREFIX/tmp"
# Under load Wine now and then fails a start of the program: a difference
# that a second run does not repeat is named but not counted.
TMPDIR="$WINEPREFIX/tmp" DIFFERENTIAL_RETRIES=1 bash scripts/differential.sh "$linux" "$wrapper" "$count"
